#include "app/ui/OutsideDestroy.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "app/core/AppLog.h"

namespace app::ui {

namespace {

// RENDER's BadPicture is its first error code plus this (BadPictFormat comes first).
constexpr int kRenderBadPicture = 1;

// GDK's handler of X errors, set when it opened the display: it ends the program on any error no trap
// expects.
XErrorHandler toolkitErrorHandler = nullptr;
// The code of RENDER's BadPicture on the display; -1 without the extension.
int renderBadPicture = -1;
// The serial of the last request the X server handled before one of the program's windows was found dead
// (the first sign: an error about a window GDK still has, or the window's unmap or destruction notice),
// until that destruction is handled; 0 while there is none.
unsigned long deadSince = 0;

// Whether serial a comes after serial b, across the wrap of the counter.
bool later(unsigned long a, unsigned long b) {
    return static_cast<long>(a - b) > 0;
}

void noteDeath(unsigned long serial) {
    if (deadSince == 0 || later(deadSince, serial)) {
        deadSince = serial;
    }
}

// The errors a request meets when it names a destroyed window, or a pixmap, graphics context or picture
// the server could not make on it or freed with it.
bool deadDrawableError(int code) {
    return code == BadWindow || code == BadDrawable || code == BadPixmap || code == BadGC ||
           code == renderBadPicture;
}

// Requests the program sent for a window before it learnt that another client had destroyed it fail, and
// so do those that used what they could not make on it: an error about a window GDK still has can mean
// nothing else, and such errors after it, until the destruction is handled, are its consequences. They
// are no fault of the program's; every other error goes to GDK's handler.
int onXError(Display* display, XErrorEvent* error) {
    if (deadDrawableError(error->error_code)) {
        GdkDisplay* shown = gdk_x11_lookup_xdisplay(display);
        if (shown != nullptr && gdk_x11_window_lookup_for_display(shown, error->resourceid) != nullptr) {
            noteDeath(error->serial - 1);
            return 0;
        }
        if (deadSince != 0 && later(error->serial, deadSince)) {
            return 0;
        }
    }
    return toolkitErrorHandler(display, error);
}

// The toplevel widget whose X window this is, while the program and GDK both still have it; nullptr for any
// other window (a child, another client's, one already destroyed or being destroyed).
GtkWidget* liveToplevel(GdkDisplay* display, Window id) {
    GdkWindow* window = gdk_x11_window_lookup_for_display(display, id);
    if (window == nullptr || gdk_window_is_destroyed(window)) {
        return nullptr;
    }
    // A toplevel, or an override-redirect one (a menu, a tooltip).
    const GdkWindowType type = gdk_window_get_window_type(window);
    if (type != GDK_WINDOW_TOPLEVEL && type != GDK_WINDOW_TEMP) {
        return nullptr;
    }
    gpointer owner = nullptr;
    gdk_window_get_user_data(window, &owner);
    if (!GTK_IS_WINDOW(owner) || gtk_widget_get_window(GTK_WIDGET(owner)) != window ||
        gtk_widget_in_destruction(GTK_WIDGET(owner))) {
        return nullptr;
    }
    return GTK_WIDGET(owner);
}

// Has the failures of everything sent so far come now, to onXError. No GDK trap may be set meanwhile: it
// would take the failures of earlier requests for faults.
void takeFailuresSoFar(GdkDisplay* display) {
    XSync(GDK_DISPLAY_XDISPLAY(display), False);
}

// Whether the X server no longer has the window. Asked, not read from the notices: the one of the
// destruction may still be on its way behind the unmap's. The failure of the question goes to onXError.
bool destroyedOnServer(GdkDisplay* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), window, &attributes) == 0;
}

// Destroys the toplevel whose X window another client destroyed, as the program would destroy it.
void endDestroyed(GdkDisplay* display, GtkWidget* toplevel) {
    core::AppLog::write("The window \"%s\" was destroyed by another program",
                        core::AppLog::text(gtk_window_get_title(GTK_WINDOW(toplevel))));
    // The teardown still speaks to the X window, which is gone: those requests fail, harmlessly.
    gdk_x11_display_error_trap_push(display);
    gtk_widget_destroy(toplevel);
    gdk_x11_display_error_trap_pop_ignored(display);
    // Nothing sent from now on names the window: GDK knows it destroyed.
    deadSince = 0;
}

GdkFilterReturn onNativeEvent(GdkXEvent* native, GdkEvent*, gpointer) {
    auto* event = static_cast<XEvent*>(native);
    GdkDisplay* display = gdk_x11_lookup_xdisplay(event->xany.display);
    if (display == nullptr) {
        return GDK_FILTER_CONTINUE;
    }
    if (event->type == DestroyNotify && event->xdestroywindow.event == event->xdestroywindow.window) {
        if (GtkWidget* toplevel = liveToplevel(display, event->xdestroywindow.window)) {
            noteDeath(event->xany.serial);
            takeFailuresSoFar(display);
            endDestroyed(display, toplevel);
        }
        // GDK now takes the notice as the end of a destroy of its own.
        return GDK_FILTER_CONTINUE;
    }
    // A shown window destroyed by another client is unmapped first and loses the focus, and only then is
    // its destruction announced; handled as they come, the unmap and the focus change would have the
    // toolkit go on drawing and setting cursors on the dead window.
    if (event->type == UnmapNotify && event->xunmap.event == event->xunmap.window) {
        GtkWidget* toplevel = liveToplevel(display, event->xunmap.window);
        if (toplevel == nullptr) {
            return GDK_FILTER_CONTINUE;
        }
        const unsigned long before = deadSince;
        noteDeath(event->xany.serial);
        takeFailuresSoFar(display);
        if (destroyedOnServer(display, event->xunmap.window)) {
            endDestroyed(display, toplevel);
            return GDK_FILTER_REMOVE;
        }
        // Only hidden.
        deadSince = before;
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace

void OutsideDestroy::watch() {
    static bool watching = false;
    GdkDisplay* display = gdk_display_get_default();
    if (watching || !GDK_IS_X11_DISPLAY(display)) {
        return;
    }
    watching = true;
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (XQueryExtension(GDK_DISPLAY_XDISPLAY(display), "RENDER", &opcode, &firstEvent, &firstError)) {
        renderBadPicture = firstError + kRenderBadPicture;
    }
    // GDK's own traps set its handler for their time and give this one back after.
    toolkitErrorHandler = XSetErrorHandler(&onXError);
    gdk_window_add_filter(nullptr, &onNativeEvent, nullptr);
}

}  // namespace app::ui
