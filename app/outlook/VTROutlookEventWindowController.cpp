/*
 * Finds Outlook's event editor window through the desktop accessibility tree, reads the event's
 * fields into a VTROutlookEvent, and later pastes an invitation into that window's body.
 * findOutlookEventWindow or findNewOutlookEventWindow must succeed first: they set the application
 * element, the window element and outlookVersion_. readEventDetails then walks the window with two
 * action tables, one keyed by identifier and one by role. Its body readers store the body element
 * and caret position that pasteMeetingIntoInvitation needs. Pasting puts the text on the clipboard
 * and sends the paste key combination from a one-shot main-loop timer. The window must be in front
 * both before the timer is started and again when it fires.
 */
#include "app/outlook/VTROutlookEventWindowController.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "app/core/AppLog.h"
#include "app/outlook/CGDelegate.h"
#include "app/outlook/DesktopWait.h"
#include "app/outlook/OutlookWindowLayout.h"
#include "app/outlook/VTRClipboardController.h"
#include "app/outlook/VTRKeystroke.h"
#include "app/user/CalendarDate.h"
#include "platform/desktop/AccessibilityBus.h"
#include "platform/desktop/RunningApplications.h"

namespace app::outlook {

namespace {

using platform::desktop::AxDate;
using platform::desktop::AxValue;
using RoleDefinition = VTROutlookEventWindowController::RoleDefinition;

constexpr char kNotInFront[] = "Outlook event window is not in front";

// The popup's X window, which the front-window test passes over; 0 for none.
std::atomic<unsigned long> popupWindow{0};

// Keys of the identifier dictionary. identifierActions looks each one up with at(), mapping it to
// the layout's identifier for the found version.
constexpr char kSubjectField[] = "subjectField";
constexpr char kLocationField[] = "locationField";
constexpr char kStartDateTimeField[] = "startDateTimeField";
constexpr char kEndDateTimeField[] = "endDateTimeField";
constexpr char kAllDayCheckbox[] = "allDayCheckbox";
constexpr char kRecurrenceLabel[] = "recurrenceLabel";
// The identifier of a body that is a text element of its own.
constexpr char kBodyIdentifier[] = "Body";
// The role text under which walk finds the scroll-area body action.
constexpr char kScrollAreaRole[] = "AXScrollArea";

// The first child of Outlook's application element that is its main window, not an editor.
constexpr char kMainWindowIds[][8] = {"_NS:22", "_NS:311"};

// hasAccessibilityRole accepts a match on either the role or the role description.
const RoleDefinition kTabGroup{"AXTabGroup", "tab group"};
const RoleDefinition kLayoutArea{"AXLayoutArea", "layout area"};
const RoleDefinition kTextArea{"AXTextArea", "text entry area"};
const RoleDefinition kWebArea{"AXWebArea", "HTML content"};

// The 2011 ribbon's group, and the edit-series control inside it.
constexpr char kRibbon2011GroupId[] = "_NS:117";
constexpr char kEditSeries2011Id[] = "_NS:198";
// What the 2016 ribbon's parts describe themselves as; its fourth group holds the edit-series control.
constexpr char kScrollAreaDescription[] = "scroll area";
constexpr char kEventGroupDescription[] = "group";
constexpr char kButtonDescription[] = "button";
// Zero-based, so the fourth group.
constexpr size_t kEditSeriesGroupIndex = 3;

struct Normalisation {
    const char* identifier;
    const char* lookedUpAs;
};
// walk looks an element up under the right-hand name when its identifier equals the left-hand one.
// For example, an element whose identifier is "Subject_Text" is found as "Subject Text Field".
constexpr Normalisation kNormalisations[] = {
    {"_NS:311", "_NS:310"},
    {"_NS:282", "_NS:281"},
    {"Subject_Text", "Subject Text Field"},
    {"Location_Text", "Location Text Field Cell"},
};

// The value when it is a text; none for any other kind.
std::optional<std::string> textOf(const std::optional<AxValue>& value) {
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// The value when it is a date of the calendar, to the millisecond; none for anything else.
std::optional<VTROutlookEvent::Date> dateOf(const std::optional<AxValue>& value) {
    const auto* date = value ? std::get_if<AxDate>(&*value) : nullptr;
    return date != nullptr ? user::calendarDateFromSeconds(date->secondsSince1970) : std::nullopt;
}

// Whether the value is the number 1, whichever kind of number it came as.
bool isOne(const std::optional<AxValue>& value) {
    if (!value) {
        return false;
    }
    // Any other number fails, so an integer 2 or a double 0.5 gives false.
    if (const auto* whole = std::get_if<int64_t>(&*value)) {
        return *whole == 1;
    }
    if (const auto* number = std::get_if<double>(&*value)) {
        return *number == 1;
    }
    const auto* flag = std::get_if<bool>(&*value);
    return flag != nullptr && *flag;
}

bool hasIdentifier(const VTRAXUIElementPtr& element, const char* identifier) {
    // A missing identifier never matches.
    return textOf(element->identifier()) == std::optional<std::string>(identifier);
}

bool hasRoleDescription(const VTRAXUIElementPtr& element, const char* description) {
    return textOf(element->roleDescription()) == std::optional<std::string>(description);
}

// The element's children when it has any; null when they are none or cannot be read.
const VTRAXUIElement::Childs* nonEmptyChilds(const VTRAXUIElementPtr& element) {
    const std::optional<VTRAXUIElement::Childs>& childs = element->childs();
    // The pointer points into what the element returns by reference, so it is usable only while
    // that element lives.
    return childs && !childs->empty() ? &*childs : nullptr;
}

}  // namespace

// isOutlookTopmost and findOutlookProcesses go through these two function objects rather than
// calling the desktop directly.
VTROutlookEventWindowController::VTROutlookEventWindowController(platform::mainloop::MainLoop& mainLoop)
    : mainLoop_(&mainLoop), windowList_(&CGDelegate::WindowListCopyWindowInfo), outlookProcesses_([] {
          return platform::desktop::RunningApplications::processesFor(kOutlookBundleId, core::AppLog::sink());
      }) {}

VTROutlookEventWindowController::~VTROutlookEventWindowController() {
    // The pending paste callback captures this, so it must not fire after destruction.
    mainLoop_->cancelTimer(pasteTimer_);
}

bool VTROutlookEventWindowController::isAccessibilityAPIEnabled() {
    return platform::desktop::AccessibilityBus(core::AppLog::sink()).isUsable();
}

void VTROutlookEventWindowController::askForEnablingAccessibilityAPI() {
    const bool taken = platform::desktop::AccessibilityBus(core::AppLog::sink()).enableToolkitAccessibility();
    core::AppLog::write("Asked the desktop to switch toolkit accessibility on: %s",
                        taken ? "taken" : "refused");
}

std::vector<pid_t> VTROutlookEventWindowController::findOutlookProcesses() const {
    return outlookProcesses_();
}

void VTROutlookEventWindowController::setPopupWindow(unsigned long window) {
    // A namespace-level atomic, shared by every controller instance.
    popupWindow.store(window);
}

bool VTROutlookEventWindowController::isOutlookTopmost() const {
    const unsigned long popup = popupWindow.load();
    // The first normal-layer window decides the answer, so the list is taken as front-to-back
    // order.
    for (const platform::desktop::WindowInfo& window : windowList_()) {
        // Only the popup's own window is passed over: without a tray host it is a normal window, in front
        // whenever the user clicks in it. The program's other windows count as any other program's.
        if (window.layer != platform::desktop::WindowInfo::kNormalLayer ||
            (popup != 0 && window.id == popup)) {
            continue;
        }
        core::AppLog::write("%s: %d", window.ownerName.c_str(), window.layer);
        return window.ownerName == kOutlookOwnerName;
    }
    // With no normal-layer window other than the popup, Outlook does not count as in front.
    return false;
}

bool VTROutlookEventWindowController::findOutlookEventWindow() {
    // An empty pass-over list, so any editor window in front qualifies.
    return findEventWindow({});
}

std::vector<platform::desktop::AxElement> VTROutlookEventWindowController::outlookWindows() const {
    std::vector<platform::desktop::AxElement> windows;
    for (const pid_t process : findOutlookProcesses()) {
        // Every window it has open, not only those shown now: one minimised or on another workspace may be
        // brought back in front while a new one is awaited.
        const std::optional<VTRAXUIElement::Childs> open =
            VTRAXUIElement::initWithProcessId(process)->windows();
        if (open) {
            for (const VTRAXUIElementPtr& window : *open) {
                windows.push_back(window->elementRef());
            }
        }
    }
    return windows;
}

bool VTROutlookEventWindowController::findNewOutlookEventWindow(
    const std::vector<platform::desktop::AxElement>& openBefore) {
    // On failure every found element is dropped and the version reset, so readEventDetails returns
    // null and pasting refuses instead of acting on an older window.
    if (findEventWindow(openBefore)) {
        return true;
    }
    outlookAppElement_.reset();
    outlookEventWindowElement_.reset();
    outlookVersion_ = 0;
    outlookEventWindowBodyHTMLElement_.reset();
    cursorPosition_ = 0;
    return false;
}

bool VTROutlookEventWindowController::findEventWindow(
    const std::vector<platform::desktop::AxElement>& passOver) {
    // Returns here without touching the found state, which keeps whatever an earlier search set.
    if (!isOutlookTopmost()) {
        return false;
    }
    core::AppLog::line("Looking for Outlook event window ...");
    const std::vector<pid_t> processes = findOutlookProcesses();
    if (processes.empty()) {
        core::AppLog::line("No running instance of Outlook found");
        return false;
    }
    for (const pid_t process : processes) {
        // Reset for each process, so a failed search over at least one process ends with version
        // 0. Both the read and the paste refuse at version 0.
        outlookVersion_ = 0;
        const VTRAXUIElementPtr application = VTRAXUIElement::initWithProcessId(process);
        const VTRAXUIElementPtr window = candidateWindow(application);
        if (!window) {
            continue;
        }
        core::AppLog::line("Got AppWindow");
        // Element references are compared by equality. A window that was in the pass-over list
        // moves the search on to the next process.
        if (std::find(passOver.begin(), passOver.end(), window->elementRef()) != passOver.end()) {
            core::AppLog::line("The window in front was open before: not the one looked for");
            continue;
        }
        const std::optional<std::string> identifier = textOf(window->identifier());
        const OutlookWindowLayout* layout =
            identifier ? OutlookWindowLayout::withWindowId(*identifier) : nullptr;
        // A window identifier that no layout knows is not an event editor.
        if (layout == nullptr) {
            continue;
        }
        outlookVersion_ = layout->code;
        core::AppLog::write("Found event editor window of Outlook %s", layout->logName);
        outlookEventWindowElement_ = window;
        outlookAppElement_ = application;
        return true;
    }
    return false;
}

VTROutlookEventPtr VTROutlookEventWindowController::readEventDetails() {
    // Made before the checks; the main-group role depends on outlookVersion_, which an
    // unsuccessful search leaves at 0.
    auto event = std::make_shared<VTROutlookEvent>();
    const RoleDefinition mainGroup = getAXUIMainGroupRole();
    if (!outlookEventWindowElement_ || outlookVersion_ == 0) {
        return nullptr;
    }
    // A fresh element: the found one keeps the children it read first, and a window that is still
    // loading gains its fields after that.
    const VTRAXUIElementPtr window =
        VTRAXUIElement::initWithElementRef(outlookEventWindowElement_->elementRef());
    const std::optional<VTRAXUIElement::Childs>& childs = window->childs();
    if (!childs) {
        return nullptr;
    }
    // Both tables are built for each read and consumed by walk, which erases an action once it
    // succeeds. Each field is therefore taken from the first element that matches.
    ActionTable byIdentifier = identifierActions(event);
    ActionTable byRole = roleActions(event);
    for (const VTRAXUIElementPtr& child : *childs) {
        // Only main-group children are walked, starting at depth 1.
        if (hasAccessibilityRole(child, mainGroup)) {
            walk(child, byIdentifier, byRole, 1);
        }
        // Type 2 wins whatever the order of the children. The recurrence-label action only raises
        // type 0 to 1, and setEventType(2) clears the recurring flag.
        if (hasAccessibilityRole(child, kTabGroup) && isEditSeriesPresentInRibbon(child)) {
            event->setEventType(2);
        }
    }
    return event;
}

VTROutlookEventWindowController::IdentifierDictionary
VTROutlookEventWindowController::getAXUIElementIdentifierDictionary() const {
    const OutlookWindowLayout* layout = OutlookWindowLayout::withCode(outlookVersion_);
    if (layout == nullptr) {
        // An unknown version gives an empty dictionary.
        return {};
    }
    return {
        {kSubjectField, layout->subjectField},
        {kLocationField, layout->locationField},
        {kStartDateTimeField, layout->startDateTimeField},
        {kEndDateTimeField, layout->endDateTimeField},
        {kAllDayCheckbox, layout->allDayCheckbox},
        {kRecurrenceLabel, layout->recurrenceLabel},
    };
}

VTROutlookEventWindowController::RoleDefinition VTROutlookEventWindowController::getAXUIMainGroupRole()
    const {
    const OutlookWindowLayout* layout = OutlookWindowLayout::withCode(outlookVersion_);
    if (layout == nullptr) {
        return {};
    }
    return {layout->mainGroupRole, layout->mainGroupRoleDescription};
}

bool VTROutlookEventWindowController::hasAccessibilityRole(const VTRAXUIElementPtr& element,
                                                           const RoleDefinition& roleDef) {
    // A match on either the role or the description is enough.
    return textOf(element->role()) == roleDef[0] || textOf(element->roleDescription()) == roleDef[1];
}

std::optional<std::string> VTROutlookEventWindowController::normalizeNLSIdentifiers(
    const std::optional<std::string>& identifier) {
    if (identifier) {
        for (const Normalisation& entry : kNormalisations) {
            if (*identifier == entry.identifier) {
                return std::string(entry.lookedUpAs);
            }
        }
    }
    // Unlisted identifiers, and none, pass through unchanged.
    return identifier;
}

void VTROutlookEventWindowController::findMeetingElementsAndPerformAction(const VTRAXUIElementPtr& element,
                                                                          ActionTable& identifierActions,
                                                                          ActionTable& roleActions) {
    // Starts at depth 0, one level shallower than readEventDetails starts main-group children, so
    // it reaches one level deeper.
    walk(element, identifierActions, roleActions, 0);
}

std::optional<std::string> VTROutlookEventWindowController::getPlainTextMeetingBodyFromUIElement(
    const VTRAXUIElementPtr& element) {
    if (!element) {
        return std::nullopt;
    }
    // The caret is read before focusing and then put back as an empty selection, so focusing does
    // not move it. The paste restores the same position.
    cursorPosition_ = element->selectedTextRange().location;
    // Recorded as the paste target even when its value turns out not to be text.
    outlookEventWindowBodyHTMLElement_ = element;
    element->setFocused(true);
    element->setSelectedTextRange({cursorPosition_, 0});
    // Gives none when the value is not text. bodyAction then keeps the action for later elements.
    return textOf(element->valueString());
}

std::optional<std::string> VTROutlookEventWindowController::getPlainTextMeetingBodyFromHTMLContentScrollArea(
    const VTRAXUIElementPtr& element) {
    const VTRAXUIElement::Childs* childs = nonEmptyChilds(element);
    // The scroll area needs a first child, and that child needs children of its own.
    if (childs == nullptr) {
        return std::nullopt;
    }
    const VTRAXUIElementPtr& first = childs->front();
    const VTRAXUIElement::Childs* firstChilds = nonEmptyChilds(first);
    if (firstChilds == nullptr) {
        return std::nullopt;
    }
    if (hasAccessibilityRole(first, kLayoutArea)) {
        core::AppLog::line("Start looping in LayoutArea");
        VTRAXUIElementPtr current = firstChilds->front();
        // The walk follows first children only, down at most kMaxDepth levels, and reads the first
        // text area it meets.
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            core::AppLog::write("%s, %s", core::AppLog::text(textOf(current->role())),
                                core::AppLog::text(textOf(current->identifier())));
            if (hasAccessibilityRole(current, kTextArea)) {
                return getPlainTextMeetingBodyFromUIElement(current);
            }
            const VTRAXUIElement::Childs* below = nonEmptyChilds(current);
            if (below == nullptr) {
                return std::nullopt;
            }
            current = below->front();
        }
        return std::nullopt;
    }
    // The web area is either the first child itself or that child's first child.
    const VTRAXUIElementPtr web = hasAccessibilityRole(first, kWebArea) ? first : firstChilds->front();
    if (!hasAccessibilityRole(web, kWebArea)) {
        return std::nullopt;
    }
    outlookEventWindowBodyHTMLElement_ = web;
    web->setFocused(true);
    // A caret of 0 makes the paste skip restoring a selection.
    cursorPosition_ = 0;
    // Children that cannot be read (Outlook gone) are no empty body.
    const std::optional<VTRAXUIElement::Childs>& leaves = web->childs();
    if (!leaves) {
        return std::nullopt;
    }
    // A web area with no children gives an empty body, which counts as found. A none keeps the
    // search going.
    return leaves->empty() ? std::string() : getRecursiveValueStringsFrom(web);
}

std::string VTROutlookEventWindowController::getRecursiveValueStringsFrom(const VTRAXUIElementPtr& element) {
    std::string text;
    // Each leaf's text is added followed by a line feed.
    appendLeafTexts(element, text, 0);
    return text;
}

bool VTROutlookEventWindowController::isEditSeriesPresentInRibbon(const VTRAXUIElementPtr& element) const {
    if (!element || !element->childs()) {
        return false;
    }
    // Version code 1 uses the identifier search, codes 2 to 10 the description search, and any
    // other code finds no control.
    if (outlookVersion_ == 1) {
        return isEditSeriesPresentInOutlook2011Ribbon(element);
    }
    if (outlookVersion_ >= 2 && outlookVersion_ <= 10) {
        return isEditSeriesPresentInOutlook2016Ribbon(element);
    }
    return false;
}

bool VTROutlookEventWindowController::isEditSeriesPresentInOutlook2011Ribbon(
    const VTRAXUIElementPtr& element) {
    const VTRAXUIElement::Childs* childs = nonEmptyChilds(element);
    if (childs == nullptr) {
        return false;
    }
    // Any group with the group identifier qualifies if any of its controls has the edit-series
    // identifier.
    for (const VTRAXUIElementPtr& group : *childs) {
        if (!hasIdentifier(group, kRibbon2011GroupId)) {
            continue;
        }
        const VTRAXUIElement::Childs* controls = nonEmptyChilds(group);
        if (controls == nullptr) {
            continue;
        }
        for (const VTRAXUIElementPtr& control : *controls) {
            if (hasIdentifier(control, kEditSeries2011Id)) {
                return true;
            }
        }
    }
    return false;
}

bool VTROutlookEventWindowController::isEditSeriesPresentInOutlook2016Ribbon(
    const VTRAXUIElementPtr& element) {
    // An empty ribbon has nothing to look at: no control.
    const VTRAXUIElement::Childs* childs = nonEmptyChilds(element);
    if (childs == nullptr) {
        return false;
    }
    // Only the first child is checked as the scroll area.
    const VTRAXUIElementPtr& scrollArea = childs->front();
    if (!hasRoleDescription(scrollArea, kScrollAreaDescription)) {
        return false;
    }
    const std::optional<VTRAXUIElement::Childs>& groups = scrollArea->childs();
    // At least four groups are needed; with three the answer is false.
    if (!groups || groups->size() <= kEditSeriesGroupIndex) {
        return false;
    }
    const VTRAXUIElementPtr& group = (*groups)[kEditSeriesGroupIndex];
    if (!hasRoleDescription(group, kEventGroupDescription)) {
        return false;
    }
    const std::optional<VTRAXUIElement::Childs>& controls = group->childs();
    if (!controls) {
        return false;
    }
    // Any button in that group counts as the edit-series control.
    for (const VTRAXUIElementPtr& control : *controls) {
        if (hasRoleDescription(control, kButtonDescription)) {
            return true;
        }
    }
    return false;
}

bool VTROutlookEventWindowController::pasteMeetingIntoInvitation(const std::string& invitation,
                                                                 const std::string& /*joinLink*/,
                                                                 PasteDone done) {
    // The body element is set only by a read that reached a body reader, so a read must come
    // before the paste.
    if (!outlookEventWindowElement_ || !outlookAppElement_ || !outlookEventWindowBodyHTMLElement_ ||
        outlookVersion_ == 0) {
        return false;
    }
    // Put away since the read (minimised, moved to another workspace, withdrawn), the window stays where
    // the user put it: nothing is brought forward, and nothing pasted.
    if (!isEventWindowShown()) {
        core::AppLog::line(kNotInFront);
        return false;
    }
    // Both requests are made first; the wait below checks whether they took effect.
    outlookAppElement_->setFrontmost(true);
    outlookEventWindowElement_->setIsMain(true);
    // The window manager and Outlook report the change on their own time.
    if (!DesktopWait::until(inFrontWait_, [this] { return isEventWindowInFront(); })) {
        core::AppLog::line(kNotInFront);
        return false;
    }
    // Only now: the body of a window that is not yet the active one is not focused.
    outlookEventWindowBodyHTMLElement_->setFocused(true);
    // A caret of 0, from the web-area path or a caret at the start, leaves the selection as
    // Outlook has it.
    if (cursorPosition_ != 0) {
        outlookEventWindowBodyHTMLElement_->setSelectedTextRange({cursorPosition_, 0});
    }
    // If the clipboard cannot be set, no timer is started and done is never called.
    if (!VTRClipboardController::setClipboard(invitation)) {
        return false;
    }
    // A paste still waiting is cancelled and its done dropped uncalled, so only the latest caller
    // hears back.
    mainLoop_->cancelTimer(pasteTimer_);
    pasteDone_ = std::move(done);
    pasteTimer_ = mainLoop_->startTimer(kPasteDelay, std::chrono::microseconds(0), false, [this] {
        // Cleared first, so a later cancelTimer does not target a timer that has already fired.
        pasteTimer_ = 0;
        const bool sent = sendPasteCommand();
        // Taken first: what done does may schedule the next paste.
        const PasteDone tell = std::exchange(pasteDone_, nullptr);
        if (tell) {
            tell(sent);
        }
    });
    // True only means the paste was scheduled; whether it was sent reaches the caller through
    // done.
    return true;
}

bool VTROutlookEventWindowController::sendPasteCommand() {
    // Command-V goes to whatever is in front: pasted into another application it would do harm there.
    if (!isEventWindowInFront()) {
        core::AppLog::line(kNotInFront);
        return false;
    }
    return VTRKeystroke::sendControlAndKey(kPasteKeyCode);
}

VTRAXUIElementPtr VTROutlookEventWindowController::candidateWindow(const VTRAXUIElementPtr& application) {
    const std::optional<VTRAXUIElement::Childs>& childs = application->childs();
    if (!childs || childs->empty()) {
        return nullptr;
    }
    const VTRAXUIElementPtr& first = childs->front();
    // If the first child is the main window, the editor is taken to be the second child. Children
    // [main, editor] give the editor; [main] alone gives null; anything else gives the first
    // child.
    for (const char* mainWindowId : kMainWindowIds) {
        if (hasIdentifier(first, mainWindowId)) {
            return childs->size() > 1 ? (*childs)[1] : nullptr;
        }
    }
    return first;
}

VTROutlookEventWindowController::ActionTable VTROutlookEventWindowController::identifierActions(
    const VTROutlookEventPtr& event) {
    const IdentifierDictionary fields = getAXUIElementIdentifierDictionary();
    ActionTable actions;
    // Each action here returns true, so it is erased after the first matching element even when
    // the value read is none.
    actions[fields.at(kSubjectField)] = [event](const VTRAXUIElementPtr& element) {
        event->setSubject(textOf(element->valueString()));
        return true;
    };
    actions[fields.at(kLocationField)] = [event](const VTRAXUIElementPtr& element) {
        event->setLocation(textOf(element->valueString()));
        return true;
    };
    actions[fields.at(kStartDateTimeField)] = [event](const VTRAXUIElementPtr& element) {
        event->setStartDateTime(dateOf(element->valueDate()));
        return true;
    };
    actions[fields.at(kEndDateTimeField)] = [event](const VTRAXUIElementPtr& element) {
        event->setEndDateTime(dateOf(element->valueDate()));
        return true;
    };
    actions[fields.at(kAllDayCheckbox)] = [event](const VTRAXUIElementPtr& element) {
        event->setIsAllDayEvent(isOne(element->valueNumber()));
        return true;
    };
    // The label's presence is enough to mark a single event as recurring. It never lowers type 2.
    actions[fields.at(kRecurrenceLabel)] = [event](const VTRAXUIElementPtr&) {
        if (event->eventType() == 0) {
            event->setEventType(1);
        }
        return true;
    };
    // The body can be found by identifier or by role. bodyAction reads it only once across both
    // tables.
    actions[kBodyIdentifier] =
        bodyAction(event, &VTROutlookEventWindowController::getPlainTextMeetingBodyFromUIElement);
    return actions;
}

VTROutlookEventWindowController::ActionTable VTROutlookEventWindowController::roleActions(
    const VTROutlookEventPtr& event) {
    ActionTable actions;
    actions[kScrollAreaRole] =
        bodyAction(event, &VTROutlookEventWindowController::getPlainTextMeetingBodyFromHTMLContentScrollArea);
    return actions;
}

VTROutlookEventWindowController::Action VTROutlookEventWindowController::bodyAction(
    const VTROutlookEventPtr& event, BodyReader read) {
    // Returning false keeps the action in its table, so later elements are tried; returning true
    // removes it.
    return [this, event, read](const VTRAXUIElementPtr& element) {
        // The first body found is the event's; later candidates are done without being read.
        if (event->plainTextBody()) {
            return true;
        }
        std::optional<std::string> body = (this->*read)(element);
        if (!body) {
            return false;
        }
        event->setPlainTextBody(std::move(body));
        return true;
    };
}

void VTROutlookEventWindowController::walk(const VTRAXUIElementPtr& element, ActionTable& identifierActions,
                                           ActionTable& roleActions, int depth) {
    // Deeper elements are ignored, which caps the walk at kMaxDepth.
    if (!element || depth > kMaxDepth) {
        return;
    }
    const std::optional<std::string> identifier = textOf(element->identifier());
    // The lookup uses the normalised key, but the log shows the raw identifier.
    const std::optional<std::string> key = normalizeNLSIdentifiers(identifier);
    if (key) {
        const auto action = identifierActions.find(*key);
        if (action != identifierActions.end() && action->second(element)) {
            core::AppLog::write("Successful for %s", identifier->c_str());
            identifierActions.erase(action);
        }
    }
    const std::optional<std::string> role = textOf(element->role());
    if (role) {
        const auto action = roleActions.find(*role);
        if (action != roleActions.end() && action->second(element)) {
            roleActions.erase(action);
        }
    }
    const VTRAXUIElement::Childs* childs = nonEmptyChilds(element);
    if (childs == nullptr) {
        return;
    }
    for (const VTRAXUIElementPtr& child : *childs) {
        // The walk stops descending once both tables are empty, so no more elements are read than
        // needed.
        if (identifierActions.empty() && roleActions.empty()) {
            return;
        }
        walk(child, identifierActions, roleActions, depth + 1);
    }
}

void VTROutlookEventWindowController::appendLeafTexts(const VTRAXUIElementPtr& element, std::string& text,
                                                      int depth) {
    if (!element) {
        // A null child adds an empty line.
        text += '\n';
        return;
    }
    // At kMaxDepth an element is treated as a leaf, and only its own value is used.
    const VTRAXUIElement::Childs* childs = depth < kMaxDepth ? nonEmptyChilds(element) : nullptr;
    if (childs == nullptr) {
        // A leaf without a text value has nothing to add, not even its line feed.
        if (const std::optional<std::string> value = textOf(element->valueString())) {
            text += *value;
            text += '\n';
        }
        return;
    }
    for (const VTRAXUIElementPtr& child : *childs) {
        appendLeafTexts(child, text, depth + 1);
    }
}

bool VTROutlookEventWindowController::isEventWindowShown() const {
    // A fresh element re-reads the application's current children. The window counts as shown only
    // while it is still among them.
    const VTRAXUIElementPtr application =
        VTRAXUIElement::initWithElementRef(outlookAppElement_->elementRef());
    const std::optional<VTRAXUIElement::Childs>& shown = application->childs();
    return shown && std::any_of(shown->begin(), shown->end(), [this](const VTRAXUIElementPtr& window) {
               return window->elementRef() == outlookEventWindowElement_->elementRef();
           });
}

bool VTROutlookEventWindowController::isEventWindowInFront() const {
    // Both conditions must hold: Outlook is the frontmost application and the event window is its
    // main window.
    return outlookAppElement_->frontmost() && outlookEventWindowElement_->isMain();
}

}  // namespace app::outlook
