// Hears the mouse buttons pressed anywhere on the X display and reports those pressed outside the
// program's own windows: what the popup needs to close when the user clicks into another program. Raw
// button events of the X input extension (XI2) on the root window reach every client whatever window gets
// the click; whether the pointer is over a window of this program decides. Main thread only, after the
// toolkit is set up; the handler runs on the main thread.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>

namespace platform::tray {

class GlobalMouseMonitor {
public:
    // Called for each press of a mouse button outside the program's windows.
    using Handler = std::function<void()>;

    // Starts listening; none when the display is no X display or lacks the X input extension.
    static std::unique_ptr<GlobalMouseMonitor> start(Handler handler);
    // Stops listening.
    ~GlobalMouseMonitor();
    GlobalMouseMonitor(const GlobalMouseMonitor&) = delete;
    GlobalMouseMonitor& operator=(const GlobalMouseMonitor&) = delete;

private:
    GlobalMouseMonitor(Handler handler, int opcode);
    static GdkFilterReturn onXEvent(GdkXEvent* raw, GdkEvent* event, gpointer self);

    Handler handler_;  // never empty
    int opcode_;       // the X input extension's major opcode
};

}  // namespace platform::tray
