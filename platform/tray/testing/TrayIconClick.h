// Test helper: a click on this program's icon in an XEmbed tray along the top or bottom of the
// screen that gives each icon the width it asks for (trayer with its width set by request), made only once
// the tray has laid the icon out. A tray taking in an icon moves and widens its panel before it widens the
// icon's socket, so the click waits until the toolkit has the icon's size the server shows and the tray has
// given the icon the width it asks for (its height is the tray's), and the server is held while the point
// is looked at and clicked. A window manager that holds button 1 on the windows it manages (openbox does,
// to raise and focus them) hands a press on only after it has handled what it was sent before, a move or
// resize of the tray's panel among them, to whatever window is at the point by then; so this program
// holds the pointer itself for the click, and the press goes where the server shows the icon while it is
// held. Test code only; the thread that runs the toolkit.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>

namespace platform::tray::testing {

namespace internal {

// The window of this program deepest at (x, y) as the server shows it now; none when another client's
// window is there.
inline GdkWindow* ownWindowShownAt(GdkDisplay* display, int x, int y) {
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window root = DefaultRootWindow(xdisplay);
    // Each step finds the child shown at the point inside the window found before, so a window its
    // parent clips there is never taken.
    Window shown = root;
    for (Window child = root; child != None;) {
        shown = child;
        int childX = 0;
        int childY = 0;
        XTranslateCoordinates(xdisplay, root, shown, x, y, &childX, &childY, &child);
    }
    return gdk_x11_window_lookup_for_display(display, shown);
}

// Whether the icon that window belongs to has the size the server shows and the width it asks for.
inline bool laidOut(GdkWindow* window) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(gdk_window_get_toplevel(window), &owner);
    if (owner == nullptr || !GTK_IS_WIDGET(owner)) {
        return false;
    }
    GtkWidget* icon = GTK_WIDGET(owner);
    XWindowAttributes shown{};
    if (XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), gdk_x11_window_get_xid(gtk_widget_get_window(icon)),
                             &shown) == 0) {
        return false;
    }
    GtkAllocation given{};
    gtk_widget_get_allocation(icon, &given);
    GtkRequisition asked{};
    gtk_widget_get_preferred_size(icon, &asked, nullptr);
    return given.width == shown.width && given.height == shown.height && given.width >= asked.width;
}

}  // namespace internal

// Clicks the button (the left one unless told) in the middle of icon, this program's icon as the toolkit
// places it, when the icon is shown there, laid out; false, clicking nothing, otherwise (also while there is
// no place yet, or while the pointer is held or frozen): called again from the main loop, it clicks once the
// layout has ended.
inline bool clickTrayIcon(const std::optional<GdkRectangle>& icon, unsigned int button = 1) {
    if (!icon || icon->width <= 0) {
        return false;
    }
    const int x = icon->x + icon->width / 2;
    const int y = icon->y + icon->height / 2;
    GdkDisplay* display = gdk_display_get_default();
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    EXPECT_TRUE(XTestQueryExtension(xdisplay, &event, &error, &major, &minor))
        << "the X server has no XTEST extension: no click can be made";
    XGrabServer(xdisplay);
    GdkWindow* window = internal::ownWindowShownAt(display, x, y);
    // While this program holds the pointer no other client's hold of a button takes effect, and events
    // over its own windows are reported to them as usual.
    const bool ready =
        window != nullptr && internal::laidOut(window) &&
        XGrabPointer(xdisplay, gdk_x11_window_get_xid(window), True, ButtonPressMask | ButtonReleaseMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (ready) {
        // The server handles the fake input before the requests after it, the releases of both holds
        // among them.
        XTestFakeMotionEvent(xdisplay, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(xdisplay, button, True, CurrentTime);
        XTestFakeButtonEvent(xdisplay, button, False, CurrentTime);
        XUngrabPointer(xdisplay, CurrentTime);
    }
    XUngrabServer(xdisplay);
    XFlush(xdisplay);
    return ready;
}

}  // namespace platform::tray::testing
