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
    const std::string selection =
        "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

StatusIconFallback::StatusIconFallback(const std::string& iconName, const std::string& title, Menu menu,
                                       std::function<void()> leftClick)
    : icon_(gtk_status_icon_new_from_icon_name(iconName.c_str())),
      menu_(std::move(menu)),
      leftClick_(std::move(leftClick)) {
    gtk_status_icon_set_title(icon_, title.c_str());
    gtk_status_icon_set_tooltip_text(icon_, title.c_str());
    g_signal_connect(icon_, "activate", G_CALLBACK(&onActivate), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(&onPopupMenu), this);
    gtk_status_icon_set_visible(icon_, TRUE);
}

StatusIconFallback::~StatusIconFallback() {
    g_signal_handlers_disconnect_by_data(icon_, this);
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
}

bool StatusIconFallback::embedded() const {
    return gtk_status_icon_is_embedded(icon_) != FALSE;
}

std::optional<GdkRectangle> StatusIconFallback::geometry() const {
    // The tray may report a place before it has mapped the icon there.
    GdkScreen* screen = gtk_status_icon_get_screen(icon_);
    const guint32 window = gtk_status_icon_get_x11_window_id(icon_);
    XWindowAttributes attributes{};
    if (!embedded() || window == 0 || !GDK_IS_X11_SCREEN(screen) ||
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

void StatusIconFallback::onPopupMenu(GtkStatusIcon*, guint, guint, gpointer self) {
    // The menu opens at the click; the toolkit hands out a copy of the event.
    GdkEvent* click = gtk_get_current_event();
    gtk_menu_popup_at_pointer(static_cast<StatusIconFallback*>(self)->menu_(), click);
    if (click != nullptr) {
        gdk_event_free(click);
    }
}

}  // namespace platform::tray
