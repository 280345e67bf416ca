// One window of the X display as the window list shows it. A plain value.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::desktop {

struct WindowInfo {
    // The layers of the list: a normal window, one kept above the others, a dock.
    static constexpr int kNormalLayer = 0;
    static constexpr int kAboveLayer = 3;
    static constexpr int kDockLayer = 20;

    // What the window manager shows of the window.
    enum class State {
        kShown,           // viewable on the current workspace
        kMinimised,       // _NET_WM_STATE_HIDDEN
        kOtherWorkspace,  // _NET_WM_DESKTOP another than the current one
        kNotViewable,     // managed, but not viewable for another reason (being mapped, a parent unmapped)
    };

    unsigned long id = 0;   // the X window; 0 for none
    std::string ownerName;  // the class part of WM_CLASS; empty when unset
    pid_t pid = 0;          // _NET_WM_PID; 0 when unset
    std::string title;      // _NET_WM_NAME, else WM_NAME; empty when unset
    int x = 0;              // the frame's left edge on the screen, decorations included, in pixels
    int y = 0;              // the frame's top edge, decorations included, in pixels
    int width = 0;          // the frame's width, decorations included, in pixels
    int height = 0;         // the frame's height, decorations included, in pixels
    int layer = kNormalLayer;
    // Its place in the window manager's list of the windows it manages (_NET_CLIENT_LIST), which runs in
    // the order they were mapped, oldest first; -1 when it is not listed there.
    int mapOrder = -1;
    State state = State::kShown;
};

}  // namespace platform::desktop
