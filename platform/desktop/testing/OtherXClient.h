// Another X client's doings with a window, for the desktop tests: moving it to another workspace or to
// every one through the window manager (EWMH), withdrawing it as a client unmapping it does (ICCCM) and
// mapping it again, showing a workspace, and making sure the window manager has workspaces enough. Each
// request is sent and flushed; the window manager carries it out on its own time, so the test waits until
// the window list, or the window's workspace as read here, shows it. Header-only test code; any thread.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/desktop/XDisplay.h"
#include "platform/desktop/XProperty.h"

namespace platform::desktop::testing {

class OtherXClient {
public:
    // The workspace number of a window shown on every workspace.
    static constexpr long kEveryWorkspace = 0xFFFFFFFF;

    // Asks the window manager to move the window to the workspace (0 the first; kEveryWorkspace: shown on
    // every one, as the window manager's own "on all workspaces" does).
    static bool moveToWorkspace(unsigned long window, long workspace) {
        return sendToWindowManager(window, "_NET_WM_DESKTOP", workspace);
    }

    // The workspace the window manager has put the window on (kEveryWorkspace: every one); -1 without a
    // display.
    static long workspaceOf(unsigned long window) {
        const DisplayPtr display = openDisplay();
        return display ? cardinalOf(display.get(), window, "_NET_WM_DESKTOP") : -1;
    }

    // Asks the window manager to show the workspace (0 the first).
    static bool showWorkspace(long workspace) {
        const DisplayPtr display = openDisplay();
        return display &&
               sendToWindowManager(DefaultRootWindow(display.get()), "_NET_CURRENT_DESKTOP", workspace);
    }

    // The workspace shown (0 the first); -1 without a display.
    static long currentWorkspace() {
        const DisplayPtr display = openDisplay();
        return display ? rootCardinal(display.get(), "_NET_CURRENT_DESKTOP") : -1;
    }

    // Asks the window manager for count workspaces unless it has that many already; false without a
    // display.
    static bool ensureWorkspaces(long count) {
        const DisplayPtr display = openDisplay();
        if (!display) {
            return false;
        }
        Display* x = display.get();
        if (rootCardinal(x, "_NET_NUMBER_OF_DESKTOPS") >= count) {
            return true;
        }
        return sendToWindowManager(DefaultRootWindow(x), "_NET_NUMBER_OF_DESKTOPS", count);
    }

    // Unmaps the window as its client does to withdraw it, with the synthetic unmap the window manager
    // expects of a withdrawing client.
    static bool withdraw(unsigned long window) {
        const DisplayPtr display = openDisplay();
        if (!display) {
            return false;
        }
        Display* x = display.get();
        XUnmapWindow(x, window);
        XEvent unmap{};
        unmap.xunmap.type = UnmapNotify;
        unmap.xunmap.event = DefaultRootWindow(x);
        unmap.xunmap.window = window;
        unmap.xunmap.from_configure = False;
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &unmap);
        XSync(x, False);
        return true;
    }

    // Maps a withdrawn window again, which the window manager then manages anew.
    static bool map(unsigned long window) {
        const DisplayPtr display = openDisplay();
        if (!display) {
            return false;
        }
        XMapWindow(display.get(), window);
        XSync(display.get(), False);
        return true;
    }

private:
    static long rootCardinal(Display* x, const char* name) {
        return cardinalOf(x, DefaultRootWindow(x), name);
    }

    // The window's one cardinal of that name, its 32 bits; 0 when unset.
    static long cardinalOf(Display* x, Window window, const char* name) {
        const std::vector<uint32_t> items =
            XProperty::read32(x, window, XInternAtom(x, name, False), XA_CARDINAL);
        return items.size() == 1 ? static_cast<long>(items.front()) : 0;
    }

    // An EWMH client message about the window to the root window, as pagers send them.
    static bool sendToWindowManager(unsigned long window, const char* message, long value) {
        const DisplayPtr display = openDisplay();
        if (!display) {
            return false;
        }
        Display* x = display.get();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, message, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = value;
        // The source: a pager, which the window manager obeys.
        event.xclient.data.l[1] = 2;
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(x, False);
        return true;
    }
};

}  // namespace platform::desktop::testing
