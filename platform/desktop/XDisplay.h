// A connection of our own to the X display ($DISPLAY), closed with its pointer. Opening the first one
// replaces Xlib's error handler, which ends the process on any protocol error, with one that ignores
// them: a window may vanish while it is read, and a refused request shows in its outcome. Safe on any
// thread.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace platform::desktop {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A new connection to the display; null when there is none.
DisplayPtr openDisplay();

}  // namespace platform::desktop
