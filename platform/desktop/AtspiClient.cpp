/*
 * Serves the accessibility interface over AT-SPI: each attribute name is dispatched to D-Bus calls
 * or properties on an element's bus and path through connection_. An application element holds
 * only a pid; resolve finds its bus and root path on every use. Ambiguous call failures pass
 * through failureOn, which probes the object's role to tell an unsupported attribute from a
 * vanished object. Window order, activation and the active-window test come from windows_, the
 * window manager's list, matched to toolkit windows by title, frame and mapping order in
 * windowsAsShown and windowOfFrame.
 */
#include "platform/desktop/AtspiClient.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/desktop/AtspiNames.h"
#include "platform/desktop/AxRoleMap.h"

namespace platform::desktop {

namespace {

using namespace atspi;

// AT-SPI states, by bit number.
constexpr uint32_t kStateActive = 1;
constexpr uint32_t kStateChecked = 4;
constexpr uint32_t kStateFocusable = 11;
constexpr uint32_t kStateFocused = 12;
constexpr uint32_t kStateMultiLine = 17;
constexpr uint32_t kStateShowing = 25;
// Bit 32 is bit 0 of the state set's second 32-bit word.
constexpr uint32_t kStateIndeterminate = 32;
// Extents in screen coordinates.
constexpr guint32 kScreenCoordinates = 0;
// How many parents are followed up from an element to its window: 64, deeper than any window's tree, so
// that a peer whose parents run in a circle ends the walk.
constexpr size_t kMaxDepth = 64;

// The AXValue numbers of a check box, from its checked and indeterminate states.
constexpr int64_t kUnchecked = 0;
constexpr int64_t kChecked = 1;
constexpr int64_t kMixed = 2;

bool has(const std::vector<std::string>& interfaces, const char* name) {
    return std::find(interfaces.begin(), interfaces.end(), name) != interfaces.end();
}

template <typename States>
bool hasState(const States& states, uint32_t state) {
    // State 32 reads word 1 with mask 1; state 25 reads word 0 with mask 1 << 25.
    return (states[state / 32] & (uint32_t{1} << (state % 32))) != 0;
}

// These roles count as windows, the only elements that AXMain can be set on.
bool isWindowRole(uint32_t role) {
    return role == static_cast<uint32_t>(AtspiRole::kFrame) ||
           role == static_cast<uint32_t>(AtspiRole::kWindow) ||
           role == static_cast<uint32_t>(AtspiRole::kDialog);
}

// Call failures pass through unchanged. A successful call's (b) reply of false becomes kFailure.
// The reply is read only on success.
AxError booleanAnswer(AxError result, const GVariantPtr& reply) {
    if (result != AxError::kSuccess) {
        return result;
    }
    gboolean done = FALSE;
    g_variant_get(reply.get(), "(b)", &done);
    return done ? AxError::kSuccess : AxError::kFailure;
}

// Whether value asks to set a flag; false as well for a value of another kind, which fails elsewhere.
bool isTrue(const AxValue& value) {
    const bool* flag = std::get_if<bool>(&value);
    return flag != nullptr && *flag;
}

}  // namespace

// connection_ and windows_ each get their own copy of the log line.
AtspiClient::AtspiClient(std::string busAddress, logline::LogLine log, AtspiConnection::UptimeClock clock,
                         std::chrono::milliseconds timeout)
    : connection_(std::move(busAddress), log, std::move(clock), timeout),
      windows_(log),
      log_(std::move(log)) {}

// No bus or path yet; resolve looks up the process's bus each time the element is used.
AxElement AtspiClient::applicationElement(pid_t pid) {
    return AxElement{pid, "", ""};
}

// Each reader writes out only when it succeeds, so out stays untouched on failure.
AxError AtspiClient::copyAttributeValue(const AxElement& element, const std::string& attribute,
                                        AxValue& out) {
    AxElement resolved;
    const AxError found = resolve(element, resolved);
    if (found != AxError::kSuccess) {
        return found;
    }
    if (attribute == "AXRole") {
        return readRole(resolved, false, out);
    }
    if (attribute == "AXRoleDescription") {
        return readRole(resolved, true, out);
    }
    if (attribute == "AXIdentifier") {
        return readIdentifier(resolved, out);
    }
    if (attribute == "AXValue") {
        return readValue(resolved, out);
    }
    if (attribute == "AXFocused") {
        return readState(resolved, kStateFocused, out);
    }
    // Read as the AT-SPI active state.
    if (attribute == "AXMain") {
        return readState(resolved, kStateActive, out);
    }
    if (attribute == "AXFrontmost") {
        return readFrontmost(resolved, out);
    }
    if (attribute == "AXSelectedTextRange") {
        return readSelectedRange(resolved, out);
    }
    if (attribute == "AXMenuItemCmdChar") {
        return readCommandCharacter(resolved, out);
    }
    return AxError::kAttributeUnsupported;
}

// out is cleared first, so any failure leaves it empty.
AxError AtspiClient::copyAttributeValues(const AxElement& element, const std::string& attribute, size_t index,
                                         size_t maxValues, std::vector<AxElement>& out) {
    out.clear();
    // Only an application has windows.
    if (attribute != "AXChildren" && !(attribute == "AXWindows" && element.isApplication())) {
        return AxError::kIllegalArgument;
    }
    AxElement resolved;
    AxError result = resolve(element, resolved);
    std::vector<AxElement> all;
    if (result == AxError::kSuccess) {
        // AXWindows gives every top-level window the toolkit lists. AXChildren of an application
        // gives only the shown windows in front-to-back order, through children().
        result = attribute == "AXWindows" ? listedChildren(resolved, all) : children(resolved, all);
    }
    if (result != AxError::kSuccess) {
        return result;
    }
    if (index < all.size()) {
        // min keeps index plus count from overflowing with a huge maxValues. With 5 elements,
        // index 3 and maxValues 10, end is 3 + min(10, 2) = 5, giving elements 3 and 4.
        const size_t end = index + std::min(maxValues, all.size() - index);
        out.assign(all.begin() + static_cast<std::ptrdiff_t>(index),
                   all.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return AxError::kSuccess;
}

// settable stays false for read-only attributes and on every failure. The element is resolved
// first, so a gone application fails before any attribute test.
AxError AtspiClient::isAttributeSettable(const AxElement& element, const std::string& attribute,
                                         bool& settable) {
    settable = false;
    AxElement resolved;
    AxError result = resolve(element, resolved);
    if (result != AxError::kSuccess) {
        return result;
    }
    if (attribute == "AXFrontmost") {
        // Tested on the element as given, because the resolved element carries a bus and path.
        settable = element.isApplication();
        return AxError::kSuccess;
    }
    if (attribute == "AXRole" || attribute == "AXRoleDescription" || attribute == "AXIdentifier" ||
        attribute == "AXMenuItemCmdChar") {
        return AxError::kSuccess;
    }
    if (attribute == "AXFocused") {
        States states{};
        result = statesOf(resolved, states);
        // Focus can be set only on a focusable element.
        settable = result == AxError::kSuccess && hasState(states, kStateFocusable);
        return result;
    }
    if (attribute == "AXMain") {
        uint32_t role = 0;
        result = roleOf(resolved, role);
        settable = result == AxError::kSuccess && isWindowRole(role);
        return result;
    }
    std::vector<std::string> interfaces;
    if (attribute == "AXValue" || attribute == "AXSelectedTextRange") {
        result = interfacesOf(resolved, interfaces);
        if (result == AxError::kSuccess) {
            // A value is writable as text through EditableText or as a number through Value; a
            // range needs the Text interface.
            settable = attribute == "AXValue" ? has(interfaces, kEditableText) || has(interfaces, kValue)
                                              : has(interfaces, kText);
        }
        return result;
    }
    return AxError::kAttributeUnsupported;
}

AxError AtspiClient::setAttributeValue(const AxElement& element, const std::string& attribute,
                                       const AxValue& value) {
    AxElement resolved;
    const AxError found = resolve(element, resolved);
    if (found != AxError::kSuccess) {
        return found;
    }
    if (attribute == "AXValue") {
        return writeValue(resolved, value);
    }
    if (attribute == "AXSelectedTextRange") {
        return writeSelectedRange(resolved, value);
    }
    if (attribute == "AXFocused") {
        return writeFocused(resolved, value);
    }
    if (attribute == "AXMain") {
        return writeMain(resolved, value);
    }
    if (attribute == "AXFrontmost") {
        return writeFrontmost(resolved, value);
    }
    // Attributes known but read-only are told apart from unknown ones by the error.
    if (attribute == "AXRole" || attribute == "AXRoleDescription" || attribute == "AXIdentifier" ||
        attribute == "AXMenuItemCmdChar") {
        return AxError::kIllegalArgument;
    }
    return AxError::kAttributeUnsupported;
}

// AXPress performs the element's first AT-SPI action, index 0. An element without the Action
// interface, or with no actions, reports kActionUnsupported.
AxError AtspiClient::performAction(const AxElement& element, const std::string& action) {
    if (action != "AXPress") {
        return AxError::kActionUnsupported;
    }
    AxElement resolved;
    AxError result = resolve(element, resolved);
    GVariantPtr count;
    if (result == AxError::kSuccess) {
        result = propertyOf(resolved, kAction, "NActions", count);
    }
    // After failureOn, a gone element reports kInvalidElement here rather than an unsupported
    // action.
    if (result == AxError::kAttributeUnsupported) {
        return AxError::kActionUnsupported;
    }
    if (result != AxError::kSuccess) {
        return result;
    }
    if (g_variant_get_int32(count.get()) < 1) {
        return AxError::kActionUnsupported;
    }
    GVariantPtr reply;
    return booleanAnswer(callOn(resolved, kAction, "DoAction", g_variant_new("(i)", 0), "(b)", reply), reply);
}

// Non-application elements pass through unchanged. An application is matched by pid against the
// processes of the registered application buses, and resolves to its bus and root path.
AxError AtspiClient::resolve(const AxElement& element, AxElement& resolved) {
    if (!element.isApplication()) {
        resolved = element;
        return AxError::kSuccess;
    }
    // This process answers no questions of its own: a call to itself would wait for itself.
    if (element.pid <= 0 || element.pid == ::getpid()) {
        return AxError::kInvalidElement;
    }
    std::vector<std::string> buses;
    const AxError listed = connection_.applications(buses);
    if (listed != AxError::kSuccess) {
        // kCannotComplete is passed on so a caller can retry; any other listing failure makes the
        // element invalid.
        return listed == AxError::kCannotComplete ? listed : AxError::kInvalidElement;
    }
    for (const std::string& bus : buses) {
        pid_t pid = 0;
        // Buses whose process cannot be read are skipped. The first bus whose process matches
        // wins.
        if (connection_.processOf(bus, pid) == AxError::kSuccess && pid == element.pid) {
            resolved = AxElement{element.pid, bus, kRootPath};
            return AxError::kSuccess;
        }
    }
    return AxError::kInvalidElement;
}

AxError AtspiClient::callOn(const AxElement& element, const char* interface, const char* method,
                            GVariant* parameters, const char* replyType, GVariantPtr& reply) {
    const AxError result =
        connection_.call(element.bus, element.path, interface, method, parameters, replyType, reply);
    return result == AxError::kSuccess ? result : failureOn(element, result);
}

AxError AtspiClient::propertyOf(const AxElement& element, const char* interface, const char* name,
                                GVariantPtr& value) {
    const AxError result = connection_.property(element.bus, element.path, interface, name, value);
    return result == AxError::kSuccess ? result : failureOn(element, result);
}

// Only kAttributeUnsupported and kIllegalArgument are ambiguous. A GetRole probe on the same
// object keeps the failure if the object answers, passes on kCannotComplete, and otherwise reports
// the element gone.
AxError AtspiClient::failureOn(const AxElement& element, AxError failure) {
    if (failure != AxError::kAttributeUnsupported && failure != AxError::kIllegalArgument) {
        return failure;
    }
    // Every live object answers its role: when it does not, the object is gone.
    GVariantPtr reply;
    const AxError alive =
        connection_.call(element.bus, element.path, kAccessible, "GetRole", nullptr, "(u)", reply);
    if (alive == AxError::kSuccess) {
        return failure;
    }
    return alive == AxError::kCannotComplete ? alive : AxError::kInvalidElement;
}

// role is the raw AT-SPI role number, left untouched on failure.
AxError AtspiClient::roleOf(const AxElement& element, uint32_t& role) {
    GVariantPtr reply;
    const AxError result = callOn(element, kAccessible, "GetRole", nullptr, "(u)", reply);
    if (result == AxError::kSuccess) {
        g_variant_get(reply.get(), "(u)", &role);
    }
    return result;
}

// AT-SPI sends the state set as 32-bit words. states is reset only after the call succeeds. Words
// beyond its size are ignored, and words missing from the reply stay zero.
AxError AtspiClient::statesOf(const AxElement& element, States& states) {
    GVariantPtr reply;
    const AxError result = callOn(element, kAccessible, "GetState", nullptr, "(au)", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    states = States{};
    GVariantIter* words = nullptr;
    g_variant_get(reply.get(), "(au)", &words);
    guint32 word = 0;
    for (size_t i = 0; i < states.size() && g_variant_iter_next(words, "u", &word); ++i) {
        states[i] = word;
    }
    g_variant_iter_free(words);
    return AxError::kSuccess;
}

AxError AtspiClient::interfacesOf(const AxElement& element, std::vector<std::string>& interfaces) {
    GVariantPtr reply;
    const AxError result = callOn(element, kAccessible, "GetInterfaces", nullptr, "(as)", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    GVariantIter* names = nullptr;
    g_variant_get(reply.get(), "(as)", &names);
    const gchar* name = nullptr;
    interfaces.clear();
    // "&s" borrows each name from the reply; emplace_back copies it before the iterator is freed.
    while (g_variant_iter_next(names, "&s", &name)) {
        interfaces.emplace_back(name);
    }
    g_variant_iter_free(names);
    return AxError::kSuccess;
}

// The root path is the application itself, whose children are its shown windows in front-to-back
// order; any other element lists its AT-SPI children.
AxError AtspiClient::children(const AxElement& element, std::vector<AxElement>& out) {
    if (element.path != kRootPath) {
        return listedChildren(element, out);
    }
    return shownWindows(element, out);
}

AxError AtspiClient::listedChildren(const AxElement& element, std::vector<AxElement>& out) {
    GVariantPtr reply;
    const AxError result = callOn(element, kAccessible, "GetChildren", nullptr, "(a(so))", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    GVariantIter* entries = nullptr;
    g_variant_get(reply.get(), "(a(so))", &entries);
    const gchar* bus = nullptr;
    const gchar* path = nullptr;
    out.clear();
    while (g_variant_iter_next(entries, "(&s&o)", &bus, &path)) {
        // Entries pointing at the null path are skipped. Each child keeps the parent's pid and
        // takes the bus given in the reply.
        if (std::string(path) != kNullPath) {
            out.push_back(AxElement{element.pid, bus, path});
        }
    }
    g_variant_iter_free(entries);
    return AxError::kSuccess;
}

// Fills parallel vectors indexed by position in listed: showing flag, frame and xOf, the index
// into managed of the matched X window. The compact showing, windows and frames vectors hold only
// showing windows, so windowOfFrame weighs only those against each other.
AxError AtspiClient::windowsAsShown(const AxElement& application, WindowsAsShown& out) {
    const AxError result = listedChildren(application, out.listed);
    if (result != AxError::kSuccess) {
        return result;
    }
    // The toolkit's showing windows are those it has mapped, whatever the window manager did with them
    // since: a minimised window, or one on another workspace, stays showing to it. Only they can have an
    // X window; the others are the toolkit's own hidden windows. One whose states cannot be read may be
    // showing, and counts as a showing window that cannot be placed.
    std::vector<size_t> showing;
    std::vector<AxElement> windows;
    std::vector<std::optional<Frame>> frames;
    out.frames.assign(out.listed.size(), std::nullopt);
    out.showing.assign(out.listed.size(), false);
    for (size_t at = 0; at < out.listed.size(); ++at) {
        States states{};
        Frame frame;
        const bool read = statesOf(out.listed[at], states) == AxError::kSuccess;
        if (!read || hasState(states, kStateShowing)) {
            showing.push_back(at);
            windows.push_back(out.listed[at]);
            // Without readable states no frame is tried, so such a window stays unplaceable.
            frames.push_back(read && frameOf(out.listed[at], frame) == AxError::kSuccess
                                 ? std::optional<Frame>(frame)
                                 : std::nullopt);
            out.frames[at] = frames.back();
            out.showing[at] = true;
        }
    }
    // Read once, so every index in xOf refers to this same snapshot.
    out.managed = windows_.managedWindows();
    out.xOf.assign(out.listed.size(), std::nullopt);
    for (size_t n = 0; n < windows.size(); ++n) {
        size_t index = 0;
        if (windowOfFrame(windows, frames, n, out.managed, index) == AxError::kSuccess) {
            // showing[n] maps the compact position back to the position in listed.
            out.xOf[showing[n]] = index;
        }
    }
    return AxError::kSuccess;
}

AxError AtspiClient::shownWindows(const AxElement& application, std::vector<AxElement>& out) {
    WindowsAsShown windows;
    const AxError result = windowsAsShown(application, windows);
    if (result != AxError::kSuccess) {
        return result;
    }
    // Windows in front of the first unknown place keep their order. Those at or behind it are left
    // out rather than given a guessed order.
    const std::optional<size_t> unknown = firstUnknownPlace(windows, application.pid);
    if (unknown && log_) {
        log_("The windows of process " + std::to_string(application.pid) +
             " are in a known order only up to place " + std::to_string(*unknown) +
             ": one it shows has no X window of its own");
    }
    // By their X windows' place in the window manager's list, which runs front to back.
    std::vector<std::pair<size_t, AxElement>> shown;
    for (size_t at = 0; at < windows.listed.size(); ++at) {
        const std::optional<size_t>& x = windows.xOf[at];
        // Example: xOf holds 4 and 1, both shown, and the unknown place is 3. Only the window at X
        // index 1 is returned, because 4 lies behind the place that cannot be ordered.
        if (x && windows.managed[*x].state == WindowInfo::State::kShown && (!unknown || *x < *unknown)) {
            shown.emplace_back(*x, std::move(windows.listed[at]));
        }
    }
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.clear();
    for (auto& [index, window] : shown) {
        out.push_back(std::move(window));
    }
    return AxError::kSuccess;
}

// Returns the first index in managed from which the order cannot be trusted, or none when every
// showing window is placed. 0 means nothing is known. For each title of unmatched showing windows,
// any untaken shown X window of that title and process could be theirs. So the order holds only in
// front of the frontmost such window.
std::optional<size_t> AtspiClient::firstUnknownPlace(const WindowsAsShown& windows, pid_t pid) {
    // The windows without an X window, by title; one without a frame has no title to look for.
    std::map<std::string, size_t> unmatched;
    for (size_t at = 0; at < windows.listed.size(); ++at) {
        if (!windows.showing[at] || windows.xOf[at]) {
            continue;
        }
        if (!windows.frames[at]) {
            // A showing window without a frame has no title to search by, so nothing can be
            // ordered.
            return 0;
        }
        ++unmatched[windows.frames[at]->title];
    }
    if (unmatched.empty()) {
        return std::nullopt;
    }
    std::vector<bool> taken(windows.managed.size(), false);
    for (const std::optional<size_t>& x : windows.xOf) {
        if (x) {
            // X windows already matched to a toolkit window cannot belong to an unmatched one.
            taken[*x] = true;
        }
    }
    const std::vector<WindowInfo> withdrawn = windows_.withdrawnWindows();
    std::optional<size_t> first;
    for (const auto& entry : unmatched) {
        // Named apart: a lambda cannot capture a structured binding in C++17.
        const std::string& title = entry.first;
        const size_t count = entry.second;
        size_t theirs = 0;
        for (size_t x = 0; x < windows.managed.size(); ++x) {
            const WindowInfo& window = windows.managed[x];
            if (taken[x] || window.pid != pid || window.title != title) {
                continue;
            }
            ++theirs;
            if (window.state == WindowInfo::State::kShown && (!first || x < *first)) {
                first = x;
            }
        }
        // Withdrawn X windows count toward the windows of this title but give no place. Example:
        // two unmatched "Mail" windows, with one untaken shown "Mail" X window at 2 and one
        // withdrawn, give theirs = 2 and first = 2.
        theirs += static_cast<size_t>(std::count_if(
            withdrawn.begin(), withdrawn.end(),
            [&](const WindowInfo& window) { return window.pid == pid && window.title == title; }));
        // One whose X window is nowhere to be found may be in front of all.
        if (count > theirs) {
            return 0;
        }
    }
    return first;
}

// The role and its multi-line state together choose the Ax role and its description. Both calls
// must succeed before out is written.
AxError AtspiClient::readRole(const AxElement& element, bool description, AxValue& out) {
    uint32_t role = 0;
    States states{};
    AxError result = roleOf(element, role);
    if (result == AxError::kSuccess) {
        result = statesOf(element, states);
    }
    if (result == AxError::kSuccess) {
        const AxRole ax = AxRoleMap::roleOf(role, hasState(states, kStateMultiLine));
        out = std::string(description ? ax.description : ax.role);
    }
    return result;
}

AxError AtspiClient::readIdentifier(const AxElement& element, AxValue& out) {
    GVariantPtr value;
    const AxError result = propertyOf(element, kAccessible, "AccessibleId", value);
    if (result != AxError::kSuccess) {
        return result;
    }
    const char* identifier = g_variant_get_string(value.get(), nullptr);
    // An empty identifier reads as no value, not as an empty string.
    if (*identifier == '\0') {
        return AxError::kNoValue;
    }
    out = std::string(identifier);
    return AxError::kSuccess;
}

AxError AtspiClient::readValue(const AxElement& element, AxValue& out) {
    uint32_t role = 0;
    std::vector<std::string> interfaces;
    AxError result = roleOf(element, role);
    if (result == AxError::kSuccess) {
        result = interfacesOf(element, interfaces);
    }
    if (result != AxError::kSuccess) {
        return result;
    }
    GVariantPtr reply;
    // The value kind depends on the role and on whether the element has the Text and Value
    // interfaces. Dates are read from the same CurrentValue as numbers, taken as seconds since
    // 1970.
    switch (AxRoleMap::valueKindOf(role, has(interfaces, kText), has(interfaces, kValue))) {
        case AxValueKind::kDate:
            result = propertyOf(element, kValue, "CurrentValue", reply);
            if (result == AxError::kSuccess) {
                out = AxDate{g_variant_get_double(reply.get())};
            }
            return result;
        case AxValueKind::kNumber:
            result = propertyOf(element, kValue, "CurrentValue", reply);
            if (result == AxError::kSuccess) {
                out = g_variant_get_double(reply.get());
            }
            return result;
        case AxValueKind::kCheckState: {
            States states{};
            result = statesOf(element, states);
            if (result == AxError::kSuccess) {
                // Indeterminate is tested first, so an element that is both checked and
                // indeterminate reads as mixed (2).
                out = hasState(states, kStateIndeterminate) ? kMixed
                      : hasState(states, kStateChecked)     ? kChecked
                                                            : kUnchecked;
            }
            return result;
        }
        case AxValueKind::kText:
            // Offsets 0 to −1 ask for the whole text.
            result = callOn(element, kText, "GetText", g_variant_new("(ii)", 0, -1), "(s)", reply);
            if (result == AxError::kSuccess) {
                const gchar* text = nullptr;
                g_variant_get(reply.get(), "(&s)", &text);
                out = std::string(text);
            }
            return result;
        case AxValueKind::kNone:
            break;
    }
    return AxError::kNoValue;
}

AxError AtspiClient::readState(const AxElement& element, uint32_t state, AxValue& out) {
    States states{};
    const AxError result = statesOf(element, states);
    if (result == AxError::kSuccess) {
        out = hasState(states, state);
    }
    return result;
}

AxError AtspiClient::readFrontmost(const AxElement& element, AxValue& out) {
    out = windows_.activeWindow().pid == element.pid;
    return AxError::kSuccess;
}

// With a selection, gives the first one as location and length: start 3 and end 7 give location 3,
// length 4. Without one, gives the caret as a range of length 0. A negative or reversed answer
// gives kNoValue.
AxError AtspiClient::readSelectedRange(const AxElement& element, AxValue& out) {
    GVariantPtr reply;
    AxError result = callOn(element, kText, "GetNSelections", nullptr, "(i)", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    gint32 count = 0;
    g_variant_get(reply.get(), "(i)", &count);
    if (count > 0) {
        result = callOn(element, kText, "GetSelection", g_variant_new("(i)", 0), "(ii)", reply);
        if (result != AxError::kSuccess) {
            return result;
        }
        gint32 start = 0;
        gint32 end = 0;
        g_variant_get(reply.get(), "(ii)", &start, &end);
        if (start < 0 || end < start) {
            return AxError::kNoValue;
        }
        out = AxRange{static_cast<uint64_t>(start), static_cast<uint64_t>(end - start)};
        return AxError::kSuccess;
    }
    result = propertyOf(element, kText, "CaretOffset", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    const gint32 caret = g_variant_get_int32(reply.get());
    if (caret < 0) {
        return AxError::kNoValue;
    }
    out = AxRange{static_cast<uint64_t>(caret), 0};
    return AxError::kSuccess;
}

// The key binding of action 0, returned whole; an empty binding is no value.
AxError AtspiClient::readCommandCharacter(const AxElement& element, AxValue& out) {
    GVariantPtr reply;
    const AxError result = callOn(element, kAction, "GetKeyBinding", g_variant_new("(i)", 0), "(s)", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    const gchar* binding = nullptr;
    g_variant_get(reply.get(), "(&s)", &binding);
    if (*binding == '\0') {
        return AxError::kNoValue;
    }
    out = std::string(binding);
    return AxError::kSuccess;
}

// Text goes to EditableText.SetTextContents. A date, a double or an integer is written as a double
// to CurrentValue. Any other kind is refused before a call is made.
AxError AtspiClient::writeValue(const AxElement& element, const AxValue& value) {
    GVariantPtr reply;
    if (const auto* text = std::get_if<std::string>(&value)) {
        return booleanAnswer(callOn(element, kEditableText, "SetTextContents",
                                    g_variant_new("(s)", text->c_str()), "(b)", reply),
                             reply);
    }
    double number = 0;
    if (const auto* date = std::get_if<AxDate>(&value)) {
        number = date->secondsSince1970;
    } else if (const auto* real = std::get_if<double>(&value)) {
        number = *real;
    } else if (const auto* whole = std::get_if<int64_t>(&value)) {
        number = static_cast<double>(*whole);
    } else {
        return AxError::kIllegalArgument;
    }
    const AxError result = connection_.setProperty(element.bus, element.path, kValue, "CurrentValue",
                                                   g_variant_new_double(number));
    // setProperty bypasses callOn, so failureOn is applied here.
    return result == AxError::kSuccess ? result : failureOn(element, result);
}

// The range must lie within the character count, with a negative count taken as 0. Testing length
// against count − location avoids overflow: count 10, location 8, length 3 gives 3 > 2, refused.
// Because count fits gint32, so does location + length.
AxError AtspiClient::writeSelectedRange(const AxElement& element, const AxValue& value) {
    const auto* range = std::get_if<AxRange>(&value);
    if (range == nullptr) {
        return AxError::kIllegalArgument;
    }
    GVariantPtr reply;
    AxError result = propertyOf(element, kText, "CharacterCount", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    const auto count = static_cast<uint64_t>(std::max(0, g_variant_get_int32(reply.get())));
    if (range->location > count || range->length > count - range->location) {
        return AxError::kIllegalArgument;
    }
    const auto start = static_cast<gint32>(range->location);
    const auto end = static_cast<gint32>(range->location + range->length);
    // A range of length 0 moves the caret instead of selecting.
    if (range->length == 0) {
        return booleanAnswer(
            callOn(element, kText, "SetCaretOffset", g_variant_new("(i)", start), "(b)", reply), reply);
    }
    result = callOn(element, kText, "GetNSelections", nullptr, "(i)", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    gint32 selections = 0;
    g_variant_get(reply.get(), "(i)", &selections);
    // A text without a selection refuses to change "the first one": it has to be added.
    if (selections == 0) {
        return booleanAnswer(
            callOn(element, kText, "AddSelection", g_variant_new("(ii)", start, end), "(b)", reply), reply);
    }
    // An existing selection is replaced through index 0.
    return booleanAnswer(
        callOn(element, kText, "SetSelection", g_variant_new("(iii)", 0, start, end), "(b)", reply), reply);
}

// Only true is accepted. The element must be in the active window of its own process, otherwise
// kFailure. Then Component.GrabFocus is called and its boolean answer checked.
AxError AtspiClient::writeFocused(const AxElement& element, const AxValue& value) {
    if (!isTrue(value)) {
        // Focus can be given, not taken away.
        return AxError::kIllegalArgument;
    }
    // The toolkit presents the window of an element it focuses: an element of a window that is not the
    // active one would bring that window in front of the one the user works in.
    bool active = false;
    const AxError result = isInActiveWindow(element, active);
    if (result != AxError::kSuccess) {
        return result;
    }
    if (!active) {
        return AxError::kFailure;
    }
    GVariantPtr reply;
    return booleanAnswer(callOn(element, kComponent, "GrabFocus", nullptr, "(b)", reply), reply);
}

// Only true is accepted. The window's X window must be shown here. Activation that the window
// manager refuses reports kCannotComplete.
AxError AtspiClient::writeMain(const AxElement& element, const AxValue& value) {
    if (!isTrue(value)) {
        return AxError::kIllegalArgument;
    }
    WindowInfo shown;
    const AxError result = xWindowOf(element, shown);
    if (result != AxError::kSuccess) {
        return result;
    }
    // Brought forward, a minimised window or one of another workspace would come back from where the user
    // put it, or take the user there: only a window shown here is made the main one.
    if (shown.state != WindowInfo::State::kShown) {
        if (log_) {
            log_("The window \"" + shown.title + "\" of process " + std::to_string(element.pid) +
                 " is not shown on this workspace");
        }
        return AxError::kFailure;
    }
    return windows_.activate(shown.id) ? AxError::kSuccess : AxError::kCannotComplete;
}

// Recomputes the application's whole window matching and returns the X window matched to this
// toolkit window. A window that is not listed or not matched is logged through noSingleWindow and
// fails.
AxError AtspiClient::xWindowOf(const AxElement& window, WindowInfo& shown) {
    // Read first: a window gone says so here.
    Frame frame;
    AxError result = frameOf(window, frame);
    WindowsAsShown windows;
    if (result == AxError::kSuccess) {
        result = windowsAsShown(AxElement{window.pid, window.bus, kRootPath}, windows);
    }
    if (result != AxError::kSuccess) {
        return result;
    }
    const auto at = std::find(windows.listed.begin(), windows.listed.end(), window);
    const std::optional<size_t> x = at != windows.listed.end()
                                        ? windows.xOf[static_cast<size_t>(at - windows.listed.begin())]
                                        : std::nullopt;
    if (!x) {
        return noSingleWindow(frame, window.pid);
    }
    shown = windows.managed[*x];
    return AxError::kSuccess;
}

// Follows Parent upward. The element whose parent is the root is the window: button, panel, frame,
// root returns the frame after three lookups. A non-(so) parent fails, and so does a walk of
// kMaxDepth steps. Each step keeps the starting pid.
AxError AtspiClient::windowOf(const AxElement& element, AxElement& window) {
    AxElement current = element;
    for (size_t depth = 0; depth < kMaxDepth; ++depth) {
        GVariantPtr parent;
        const AxError result = propertyOf(current, kAccessible, "Parent", parent);
        if (result != AxError::kSuccess) {
            return result;
        }
        if (!g_variant_is_of_type(parent.get(), G_VARIANT_TYPE("(so)"))) {
            return AxError::kFailure;
        }
        const gchar* bus = nullptr;
        const gchar* path = nullptr;
        g_variant_get(parent.get(), "(&s&o)", &bus, &path);
        if (std::string(path) == kRootPath) {
            window = current;
            return AxError::kSuccess;
        }
        // Taken out of its window: the element is gone with it.
        if (std::string(path) == kNullPath) {
            return AxError::kInvalidElement;
        }
        current = AxElement{element.pid, bus, path};
    }
    return AxError::kFailure;
}

AxError AtspiClient::isInActiveWindow(const AxElement& element, bool& active) {
    active = false;
    const WindowInfo front = windows_.activeWindow();
    // Another application's window is the active one.
    if (front.id == 0 || front.pid != element.pid) {
        return AxError::kSuccess;
    }
    AxElement window;
    WindowInfo shown;
    AxError result = windowOf(element, window);
    if (result == AxError::kSuccess) {
        result = xWindowOf(window, shown);
    }
    if (result == AxError::kSuccess) {
        // Active only when the element's window matches the active X window exactly.
        active = shown.id == front.id;
    }
    return result;
}

// Both the Name and the extents must succeed before frame is written, so a failed read leaves it
// untouched.
AxError AtspiClient::frameOf(const AxElement& window, Frame& frame) {
    GVariantPtr name;
    GVariantPtr extents;
    AxError result = propertyOf(window, kAccessible, "Name", name);
    if (result == AxError::kSuccess) {
        result = callOn(window, kComponent, "GetExtents", g_variant_new("(u)", kScreenCoordinates),
                        "((iiii))", extents);
    }
    if (result != AxError::kSuccess) {
        return result;
    }
    frame.title = g_variant_get_string(name.get(), nullptr);
    g_variant_get(extents.get(), "((iiii))", &frame.x, &frame.y, &frame.width, &frame.height);
    return AxError::kSuccess;
}

// Candidates are this process's managed windows with the frame's title. When the title is shared
// on either side, only candidates with the exact geometry stay. Windows with equal frames are
// twins; rank counts the twins ahead of at among the showing windows.
AxError AtspiClient::windowOfFrame(const std::vector<AxElement>& windows,
                                   const std::vector<std::optional<Frame>>& frames, size_t at,
                                   const std::vector<WindowInfo>& managed, size_t& index) {
    const pid_t pid = windows[at].pid;
    if (!frames[at]) {
        return AxError::kFailure;
    }
    const Frame& frame = *frames[at];
    std::vector<size_t> candidates;
    for (size_t x = 0; x < managed.size(); ++x) {
        if (managed[x].pid == pid && managed[x].title == frame.title) {
            candidates.push_back(x);
        }
    }
    // Several windows of one title, on either side: the one where the frame is. A window the toolkit shows
    // beside another of its title would otherwise take that one's X window when its own is withdrawn.
    const size_t sameTitle = static_cast<size_t>(std::count_if(
        frames.begin(), frames.end(),
        [&](const std::optional<Frame>& other) { return other && other->title == frame.title; }));
    if (candidates.size() > 1 || sameTitle > 1) {
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](size_t x) {
                                            const WindowInfo& window = managed[x];
                                            return window.x != frame.x || window.y != frame.y ||
                                                   window.width != frame.width ||
                                                   window.height != frame.height;
                                        }),
                         candidates.end());
    }
    size_t twins = 0;
    size_t rank = 0;
    for (size_t w = 0; w < windows.size(); ++w) {
        if (w == at) {
            rank = twins;
        }
        if (frames[w] == frame) {
            ++twins;
        }
    }
    if (candidates.size() > 1 || twins > 1) {
        // Twins: the n-th in the toolkit's order is the n-th in the order of mapping. Counted only when both
        // sides know every twin; otherwise which is which stays unknown (a twin whose X window another
        // client withdrew is still showing to the toolkit, and would take the other's X window).
        const bool allMapped = std::all_of(candidates.begin(), candidates.end(),
                                           [&](size_t x) { return managed[x].mapOrder >= 0; });
        // Example: twins at positions 0, 2 and 3 with at = 2 give rank 1; candidates with mapOrder
        // 7, 3 and 5 sort to 3, 5 and 7, so the one with mapOrder 5 is picked. A negative mapOrder
        // means unknown.
        if (twins != candidates.size() || !allMapped) {
            return noSingleWindow(frame, pid);
        }
        std::sort(candidates.begin(), candidates.end(),
                  [&](size_t a, size_t b) { return managed[a].mapOrder < managed[b].mapOrder; });
        candidates = {candidates[rank]};
    }
    if (candidates.size() != 1) {
        return noSingleWindow(frame, pid);
    }
    index = candidates.front();
    return AxError::kSuccess;
}

// Logs a toolkit frame that cannot be tied to exactly one X window, and fails.
AxError AtspiClient::noSingleWindow(const Frame& frame, pid_t pid) {
    if (log_) {
        log_("No single X window for the frame \"" + frame.title + "\" of process " + std::to_string(pid));
    }
    return AxError::kFailure;
}

// Only true is accepted. The first X window of the process in the list windows() gives is
// activated; a process with none fails.
AxError AtspiClient::writeFrontmost(const AxElement& element, const AxValue& value) {
    if (!isTrue(value)) {
        return AxError::kIllegalArgument;
    }
    for (const WindowInfo& window : windows_.windows()) {
        if (window.pid == element.pid) {
            return windows_.activate(window.id) ? AxError::kSuccess : AxError::kCannotComplete;
        }
    }
    return AxError::kFailure;
}

}  // namespace platform::desktop
