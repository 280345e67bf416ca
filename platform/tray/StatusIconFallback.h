// The status item on an XEmbed system tray, for desktops whose tray host does not speak the status-notifier
// protocol: an icon whose left click runs a function and whose right click pops up a menu. The toolkit marks
// its status icon deprecated; every call to it stays in this file. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace platform::tray {

class StatusIconFallback {
public:
    // Whether an XEmbed tray owns the screen's tray selection now.
    static bool trayPresent(GdkScreen* screen);

    // The menu to pop up, asked for at each right click; the owner keeps it.
    using Menu = std::function<GtkMenu*()>;

    // Shows iconName (looked up in the icon theme) with title as its tooltip.
    StatusIconFallback(const std::string& iconName, const std::string& title, Menu menu,
                       std::function<void()> leftClick);
    ~StatusIconFallback();
    StatusIconFallback(const StatusIconFallback&) = delete;
    StatusIconFallback& operator=(const StatusIconFallback&) = delete;

    // Whether the tray has taken the icon in.
    bool embedded() const;
    // The icon's area on screen; none until the tray has embedded and shown it.
    std::optional<GdkRectangle> geometry() const;

private:
    static void onActivate(GtkStatusIcon* icon, gpointer self);
    static void onPopupMenu(GtkStatusIcon* icon, guint button, guint time, gpointer self);

    GtkStatusIcon* icon_ = nullptr;    // owned
    Menu menu_;                        // asked at each right click
    std::function<void()> leftClick_;  // may be empty
};

}  // namespace platform::tray
