// The windows of the X display as the window manager stacks them (EWMH), and activating one. Each call
// opens a connection of its own to the display ($DISPLAY) and closes it, so any thread may call; the
// object holds only the log. Without a display or an EWMH window manager the list is empty, with a log
// line. A window gone while it is read is left out (see XDisplay).
#pragma once

#include <vector>

#include "platform/desktop/WindowInfo.h"
#include "platform/logline/LogLine.h"

namespace platform::desktop {

class WindowList {
public:
    // How long activate() waits for the window manager to confirm: 500 ms.
    static constexpr int kActivateWaitMilliseconds = 500;

    explicit WindowList(logline::LogLine log);

    // Every window the window manager manages, front to back, each with what it shows of it: minimised
    // ones and those of other workspaces too, desktop windows left out. Normal windows are layer 0,
    // kept-above ones 3, docks 20; each says its place in the order the windows were mapped.
    std::vector<WindowInfo> managedWindows() const;

    // The top-level windows that nobody shows: unmapped and not managed by the window manager, such as
    // those withdrawn by their client or by another one. Each with its owner, process and title, state
    // kNotViewable and no place in the order of mapping. Popups (override-redirect windows, which no window
    // manager manages) are none of them: a hidden one is no window put away.
    std::vector<WindowInfo> withdrawnWindows() const;

    // The windows of managedWindows shown on the current workspace (WindowInfo::State::kShown).
    std::vector<WindowInfo> windows() const;

    // The active window; id 0 when there is none.
    WindowInfo activeWindow() const;

    // Asks the window manager to activate the window and waits until it reports the window active, at
    // most kActivateWaitMilliseconds. True when it did.
    bool activate(unsigned long window) const;

private:
    logline::LogLine log_;  // may be empty
};

}  // namespace platform::desktop
