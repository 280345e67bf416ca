#include "platform/tray/GlobalMouseMonitor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <utility>

namespace platform::tray {

namespace {

// Selects (or, with select false, stops) the raw button presses of every master device on the root.
void selectRawPresses(Display* display, bool select) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (select) {
        XISetMask(bits, XI_RawButtonPress);
    }
    XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
}

// Whether the pointer is over a window of this program now.
bool pointerOverOwnWindow() {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    return gdk_device_get_window_at_position(gdk_seat_get_pointer(seat), nullptr, nullptr) != nullptr;
}

}  // namespace

std::unique_ptr<GlobalMouseMonitor> GlobalMouseMonitor::start(Handler handler) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return nullptr;
    }
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int opcode = 0;
    int event = 0;
    int error = 0;
    // The toolkit has announced its XI2 version already; announcing a lower one would be refused.
    if (!XQueryExtension(xdisplay, "XInputExtension", &opcode, &event, &error)) {
        return nullptr;
    }
    std::unique_ptr<GlobalMouseMonitor> monitor(new GlobalMouseMonitor(std::move(handler), opcode));
    gdk_window_add_filter(nullptr, &GlobalMouseMonitor::onXEvent, monitor.get());
    selectRawPresses(xdisplay, true);
    return monitor;
}

GlobalMouseMonitor::GlobalMouseMonitor(Handler handler, int opcode)
    : handler_(std::move(handler)), opcode_(opcode) {}

GlobalMouseMonitor::~GlobalMouseMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    selectRawPresses(GDK_DISPLAY_XDISPLAY(display), false);
    gdk_window_remove_filter(nullptr, &GlobalMouseMonitor::onXEvent, this);
}

GdkFilterReturn GlobalMouseMonitor::onXEvent(GdkXEvent* raw, GdkEvent*, gpointer self) {
    auto* monitor = static_cast<GlobalMouseMonitor*>(self);
    const XGenericEventCookie& cookie = static_cast<XEvent*>(raw)->xcookie;
    // The toolkit has read the event's data before the filters see it. The handler may end the monitor:
    // nothing of it is used after the call.
    if (cookie.type == GenericEvent && cookie.extension == monitor->opcode_ &&
        cookie.evtype == XI_RawButtonPress && !pointerOverOwnWindow()) {
        monitor->handler_();
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace platform::tray
