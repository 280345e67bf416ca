/*
 * Reads the window manager's lists on the root window and the properties of each window into
 * WindowInfo values, and asks the window manager to activate a window. Each public method opens a
 * connection of its own through openDisplay and reads properties with XProperty. For each window
 * it fills a WindowInfo with describe, and with stateOf where a state is read. withdrawnWindows
 * walks the root's children instead, and keeps those that are unmapped, unmanaged and not
 * override-redirect. activate sends a _NET_ACTIVE_WINDOW client message, then rereads the root
 * property until it names the window or the wait runs out.
 */
#include "platform/desktop/WindowList.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/clock/Clock.h"
#include "platform/desktop/XDisplay.h"
#include "platform/desktop/XProperty.h"

namespace platform::desktop {

namespace {

// The source of a _NET_ACTIVE_WINDOW request from a pager, which the window manager obeys without its
// focus-stealing rules.
constexpr long kPagerSource = 2;
// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// Adds a log line when there is no display; every caller then returns its empty result.
DisplayPtr openDisplay(const logline::LogLine& log) {
    DisplayPtr display = desktop::openDisplay();
    if (!display && log) {
        log("No X display for the window list");
    }
    return display;
}

// only_if_exists is False, so a name the server does not yet know is created rather than answered
// as None.
Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

std::vector<uint32_t> cardinals(Display* display, Window window, const char* name, Atom type) {
    return XProperty::read32(display, window, atom(display, name), type);
}

std::string text(Display* display, Window window, const char* name, Atom type) {
    return XProperty::readText(display, window, atom(display, name), type);
}

bool holds(const std::vector<uint32_t>& items, Atom value) {
    return std::find(items.begin(), items.end(), value) != items.end();
}

// The root property names a check window that must carry the same property pointing to itself, so
// a root value whose window is gone, or no longer points back, reads as no window manager.
bool hasEwmhWindowManager(Display* display, Window root) {
    const auto check = cardinals(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty()) {
        return false;
    }
    const auto self = cardinals(display, check.front(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !self.empty() && self.front() == check.front();
}

WindowInfo describe(Display* display, Window root, Window window) {
    WindowInfo info;
    info.id = window;
    // XGetClassHint allocates both strings; each is freed once it has been read.
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) != 0) {
        if (hint.res_class != nullptr) {
            info.ownerName = hint.res_class;
        }
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const auto pid = cardinals(display, window, "_NET_WM_PID", XA_CARDINAL);
    info.pid = pid.empty() ? 0 : static_cast<pid_t>(pid.front());
    info.title = text(display, window, "_NET_WM_NAME", atom(display, "UTF8_STRING"));
    if (info.title.empty()) {
        info.title = text(display, window, "WM_NAME", XA_STRING);
    }
    XWindowAttributes attributes{};
    Window child = None;
    // The window's own origin, translated to root coordinates, is the client area's position;
    // width and height stay 0 unless both queries succeed.
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        XTranslateCoordinates(display, window, root, 0, 0, &info.x, &info.y, &child) != 0) {
        info.width = attributes.width;
        info.height = attributes.height;
    }
    // Left, right, top, bottom: the decorations around the window.
    const auto extents = cardinals(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Example: an 800×600 client at (100, 130) with extents 2, 2, 28, 2 becomes a frame at (98,
    // 102) of 804×630.
    if (extents.size() == 4) {
        info.x -= static_cast<int>(extents[0]);
        info.y -= static_cast<int>(extents[2]);
        info.width += static_cast<int>(extents[0] + extents[1]);
        info.height += static_cast<int>(extents[2] + extents[3]);
    }
    const auto types = cardinals(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    const auto states = cardinals(display, window, "_NET_WM_STATE", XA_ATOM);
    // The dock type outranks the above state; a window with neither keeps kNormalLayer.
    if (holds(types, atom(display, "_NET_WM_WINDOW_TYPE_DOCK"))) {
        info.layer = WindowInfo::kDockLayer;
    } else if (holds(states, atom(display, "_NET_WM_STATE_ABOVE"))) {
        info.layer = WindowInfo::kAboveLayer;
    }
    return info;
}

WindowInfo::State stateOf(Display* display, Window window, int mapState, uint32_t currentDesktop) {
    // A minimised window may sit on another workspace as well: minimised says more.
    if (holds(cardinals(display, window, "_NET_WM_STATE", XA_ATOM), atom(display, "_NET_WM_STATE_HIDDEN"))) {
        return WindowInfo::State::kMinimised;
    }
    const auto desktop = cardinals(display, window, "_NET_WM_DESKTOP", XA_CARDINAL);
    // A window with no _NET_WM_DESKTOP, or one on every workspace, falls through to the map state.
    // Example: with current workspace 1, a window on 2 is kOtherWorkspace, and one at 0xFFFFFFFF
    // is not, because read32 keeps the 32 bits.
    if (!desktop.empty() && desktop.front() != kAllDesktops && desktop.front() != currentDesktop) {
        return WindowInfo::State::kOtherWorkspace;
    }
    return mapState == IsViewable ? WindowInfo::State::kShown : WindowInfo::State::kNotViewable;
}

bool isDesktopWindow(Display* display, Window window) {
    return holds(cardinals(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM),
                 atom(display, "_NET_WM_WINDOW_TYPE_DESKTOP"));
}

Window activeOf(Display* display, Window root) {
    const auto active = cardinals(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // None when the root has no active window set.
    return active.empty() ? None : active.front();
}

}  // namespace

WindowList::WindowList(logline::LogLine log) : log_(std::move(log)) {}

std::vector<WindowInfo> WindowList::managedWindows() const {
    std::vector<WindowInfo> out;
    const DisplayPtr display = openDisplay(log_);
    if (!display) {
        return out;
    }
    const Window root = DefaultRootWindow(display.get());
    if (!hasEwmhWindowManager(display.get(), root)) {
        if (log_) {
            log_("No EWMH window manager: the window list is empty");
        }
        return out;
    }
    const auto current = cardinals(display.get(), root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    // Without _NET_CURRENT_DESKTOP, workspace 0 is taken as the current one.
    const uint32_t currentDesktop = current.empty() ? 0 : current.front();
    // The stacking list runs bottom to top.
    const auto stacking = cardinals(display.get(), root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    const auto mapped = cardinals(display.get(), root, "_NET_CLIENT_LIST", XA_WINDOW);
    // Walking the bottom-to-top stacking list backwards gives the front-to-back order.
    for (auto window = stacking.rbegin(); window != stacking.rend(); ++window) {
        XWindowAttributes attributes{};
        // A window gone while it is read is left out.
        if (XGetWindowAttributes(display.get(), *window, &attributes) == 0 ||
            isDesktopWindow(display.get(), *window)) {
            continue;
        }
        WindowInfo info = describe(display.get(), root, *window);
        info.state = stateOf(display.get(), *window, attributes.map_state, currentDesktop);
        const auto at = std::find(mapped.begin(), mapped.end(), *window);
        // Example: the third window in _NET_CLIENT_LIST gets 2; a stacked window missing from that
        // list gets -1.
        info.mapOrder = at != mapped.end() ? static_cast<int>(at - mapped.begin()) : -1;
        out.push_back(std::move(info));
    }
    return out;
}

std::vector<WindowInfo> WindowList::withdrawnWindows() const {
    std::vector<WindowInfo> out;
    const DisplayPtr display = openDisplay(log_);
    if (!display) {
        return out;
    }
    const Window root = DefaultRootWindow(display.get());
    // A window the window manager lets go is handed back to the root window.
    Window rootOut = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // When the tree cannot be read the list is empty; children is only freed after a successful
    // query.
    if (XQueryTree(display.get(), root, &rootOut, &parent, &children, &count) == 0) {
        return out;
    }
    const auto managed = cardinals(display.get(), root, "_NET_CLIENT_LIST", XA_WINDOW);
    for (unsigned int n = 0; n < count; ++n) {
        XWindowAttributes attributes{};
        // Kept only when it is readable, unmapped, not override-redirect and absent from
        // _NET_CLIENT_LIST. Without an EWMH window manager that list is empty, so every unmapped
        // non-popup top-level window counts.
        if (XGetWindowAttributes(display.get(), children[n], &attributes) == 0 ||
            attributes.map_state != IsUnmapped || attributes.override_redirect ||
            holds(managed, children[n])) {
            continue;
        }
        WindowInfo info = describe(display.get(), root, children[n]);
        // mapOrder stays -1, since these windows are in no client list.
        info.state = WindowInfo::State::kNotViewable;
        out.push_back(std::move(info));
    }
    XFree(children);
    return out;
}

std::vector<WindowInfo> WindowList::windows() const {
    std::vector<WindowInfo> out = managedWindows();
    // Every managed window that is not kShown is dropped, so minimised windows and those of other
    // workspaces go.
    out.erase(
        std::remove_if(out.begin(), out.end(),
                       [](const WindowInfo& window) { return window.state != WindowInfo::State::kShown; }),
        out.end());
    return out;
}

WindowInfo WindowList::activeWindow() const {
    const DisplayPtr display = openDisplay(log_);
    if (!display) {
        return WindowInfo{};
    }
    const Window root = DefaultRootWindow(display.get());
    const Window active = activeOf(display.get(), root);
    // A window still named active but already gone yields its id with only what could be read of
    // it.
    return active == None ? WindowInfo{} : describe(display.get(), root, active);
}

bool WindowList::activate(unsigned long window) const {
    const DisplayPtr display = openDisplay(log_);
    if (!display) {
        return false;
    }
    Display* x = display.get();
    const Window root = DefaultRootWindow(x);
    // Selecting property changes on the root before the request means a change to
    // _NET_ACTIVE_WINDOW sends an event that wakes the poll below early.
    XSelectInput(x, root, PropertyChangeMask);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = atom(x, "_NET_ACTIVE_WINDOW");
    message.xclient.format = 32;
    // data.l[0] marks the request as a pager's, and l[1] is the timestamp, CurrentTime here.
    message.xclient.data.l[0] = kPagerSource;
    message.xclient.data.l[1] = CurrentTime;
    // EWMH has the message sent to the root with the substructure masks; the window manager gets
    // it there because it redirects the root's substructure.
    XSendEvent(x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(x);
    // Example: at uptime 10 000 000 µs the deadline is 10 500 000 µs.
    const uint64_t deadline = clock::uptimeMicroseconds() + uint64_t{kActivateWaitMilliseconds} * 1000;
    while (activeOf(x, root) != window) {
        const uint64_t now = clock::uptimeMicroseconds();
        if (now >= deadline) {
            if (log_) {
                log_("The window manager did not activate window " + std::to_string(window));
            }
            return false;
        }
        pollfd watch{ConnectionNumber(x), POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>((deadline - now + 999) / 1000));
        // The queued events are drained and thrown away; they only wake the poll, and the loop
        // rereads the property each round.
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
        }
    }
    return true;
}

}  // namespace platform::desktop
