// The status item on an XEmbed system tray, for desktops whose tray host does not speak the status-notifier
// protocol: an icon whose left click runs a function and whose right click pops up a menu. The toolkit marks
// its status icon deprecated; every call to it stays in this file. The toolkit's icon keeps a plain pointer
// to the window the tray embeds, and another X client that destroys that window has the toolkit destroy and
// free it; here the window is held and, once it is destroyed, the toolkit's icon is made again from the
// start, so that the tray takes in a new one. Main thread only.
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
    static void onEmbeddedDestroyed(GtkWidget* window, gpointer self);
    static gboolean onShowAgain(gpointer self);

    // Makes the toolkit's icon and shows it.
    void show();
    // Takes the toolkit's icon down.
    void drop();

    const std::string iconName_;
    const std::string title_;
    GtkStatusIcon* icon_ = nullptr;    // owned
    GtkWidget* embedded_ = nullptr;    // owned reference to the window of icon_ that the tray embeds
    GtkWidget* image_ = nullptr;       // owned reference to the image in embedded_
    guint showAgain_ = 0;              // the idle that makes the icon again once embedded_ was destroyed
    Menu menu_;                        // asked at each right click
    std::function<void()> leftClick_;  // may be empty
};

}  // namespace platform::tray
