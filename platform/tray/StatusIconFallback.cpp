/*
 * Shows the XEmbed tray icon through the toolkit's status icon and rebuilds it when another client
 * destroys its embedded window. show() makes the icon and connects its click signals. Once the
 * icon is visible, show() takes references to the icon's window and image and watches the window's
 * destroy signal; drop() undoes this. A destroyed window makes onEmbeddedDestroyed schedule
 * onShowAgain on idle, which drops and shows the icon again. While that idle is pending,
 * embedded() reports false and the destructor removes the idle instead of hiding the icon.
 */
#include "platform/tray/StatusIconFallback.h"

#include <gdk/gdkx.h>

#include <utility>

// GtkStatusIcon is deprecated, yet it is the toolkit's only client of the XEmbed tray.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace platform::tray {

bool StatusIconFallback::trayPresent(GdkScreen* screen) {
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen)) {
        return false;
    }
    Display* display = GDK_SCREEN_XDISPLAY(screen);
    // For screen number 0 the selection is named "_NET_SYSTEM_TRAY_S0"; a tray counts as present
    // when any client owns it.
    const std::string selection =
        "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

StatusIconFallback::StatusIconFallback(const std::string& iconName, const std::string& title, Menu menu,
                                       std::function<void()> leftClick)
    : iconName_(iconName), title_(title), menu_(std::move(menu)), leftClick_(std::move(leftClick)) {
    show();
}

StatusIconFallback::~StatusIconFallback() {
    // With a rebuild pending, the window is already destroyed, so the idle is removed instead of
    // hiding the icon; in both cases drop() then releases the icon and the held references.
    if (showAgain_ != 0) {
        g_source_remove(showAgain_);
    } else {
        gtk_status_icon_set_visible(icon_, FALSE);
    }
    drop();
}

void StatusIconFallback::show() {
    icon_ = gtk_status_icon_new_from_icon_name(iconName_.c_str());
    gtk_status_icon_set_title(icon_, title_.c_str());
    gtk_status_icon_set_tooltip_text(icon_, title_.c_str());
    // Both handlers take this as their data, so drop() disconnects them with one call by data.
    g_signal_connect(icon_, "activate", G_CALLBACK(&onActivate), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(&onPopupMenu), this);
    gtk_status_icon_set_visible(icon_, TRUE);
    // Shown, the icon has its window.
    GdkWindow* window = gdk_x11_window_lookup_for_display(
        gdk_screen_get_display(gtk_status_icon_get_screen(icon_)), gtk_status_icon_get_x11_window_id(icon_));
    // The toolkit window's user data is the widget that owns it.
    gpointer owner = nullptr;
    if (window != nullptr) {
        gdk_window_get_user_data(window, &owner);
    }
    // Only a bin with a child is held and watched; otherwise no destroy handler is set and this
    // icon is never rebuilt.
    if (owner != nullptr && GTK_IS_BIN(owner) && gtk_bin_get_child(GTK_BIN(owner)) != nullptr) {
        embedded_ = GTK_WIDGET(g_object_ref(owner));
        image_ = GTK_WIDGET(g_object_ref(gtk_bin_get_child(GTK_BIN(owner))));
        g_signal_connect(embedded_, "destroy", G_CALLBACK(&onEmbeddedDestroyed), this);
    }
}

void StatusIconFallback::drop() {
    // The handlers go first, so the window's destroy, emitted while the icon below tears it down,
    // does not schedule another rebuild.
    g_signal_handlers_disconnect_by_data(icon_, this);
    if (embedded_ != nullptr) {
        g_signal_handlers_disconnect_by_data(embedded_, this);
    }
    // The toolkit's icon destroys its window and image, again when they were destroyed already, before the
    // last references to them go.
    g_object_unref(std::exchange(icon_, nullptr));
    // image_ and embedded_ are set together, so embedded_ alone tells whether both are held.
    if (embedded_ != nullptr) {
        g_object_unref(std::exchange(image_, nullptr));
        g_object_unref(std::exchange(embedded_, nullptr));
    }
}

bool StatusIconFallback::embedded() const {
    // While a rebuild is pending, the old icon's answer is not asked.
    return showAgain_ == 0 && gtk_status_icon_is_embedded(icon_) != FALSE;
}

std::optional<GdkRectangle> StatusIconFallback::geometry() const {
    if (!embedded()) {
        return std::nullopt;
    }
    // The tray may report a place before it has mapped the icon there.
    GdkScreen* screen = gtk_status_icon_get_screen(icon_);
    const guint32 window = gtk_status_icon_get_x11_window_id(icon_);
    XWindowAttributes attributes{};
    // XGetWindowAttributes returns 0 when it fails.
    if (window == 0 || !GDK_IS_X11_SCREEN(screen) ||
        XGetWindowAttributes(GDK_SCREEN_XDISPLAY(screen), window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    GdkRectangle area{};
    if (!gtk_status_icon_get_geometry(icon_, nullptr, &area, nullptr)) {
        return std::nullopt;
    }
    return area;
}

void StatusIconFallback::onActivate(GtkStatusIcon*, gpointer self) {
    auto* fallback = static_cast<StatusIconFallback*>(self);
    if (fallback->leftClick_) {
        fallback->leftClick_();
    }
}

void StatusIconFallback::onEmbeddedDestroyed(GtkWidget* window, gpointer self) {
    auto* fallback = static_cast<StatusIconFallback*>(self);
    // Disconnecting makes this run once per window, however many more destroy emissions follow.
    g_signal_handlers_disconnect_by_data(window, fallback);
    // The toolkit's icon is taken down once the window's own teardown has ended.
    fallback->showAgain_ = g_idle_add(&onShowAgain, fallback);
}

gboolean StatusIconFallback::onShowAgain(gpointer self) {
    auto* fallback = static_cast<StatusIconFallback*>(self);
    // Cleared first because the source ends itself with G_SOURCE_REMOVE, so the destructor must
    // not remove it again.
    fallback->showAgain_ = 0;
    fallback->drop();
    fallback->show();
    return G_SOURCE_REMOVE;
}

void StatusIconFallback::onPopupMenu(GtkStatusIcon*, guint, guint, gpointer self) {
    // The menu opens at the click; the toolkit hands out a copy of the event.
    GdkEvent* click = gtk_get_current_event();
    // menu_() is asked at each right click, so a menu the owner has rebuilt is used; the event
    // copy may be null and is freed after the popup.
    gtk_menu_popup_at_pointer(static_cast<StatusIconFallback*>(self)->menu_(), click);
    if (click != nullptr) {
        gdk_event_free(click);
    }
}

}  // namespace platform::tray
