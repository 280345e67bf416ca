// The application's item in the desktop's tray, made on whichever host the desktop offers, in this order:
// a status-notifier watcher on the session bus (an item with the menu, NotifierItem), else an XEmbed tray (an
// icon: left click runs the toggle, right click opens the menu), else none, which the owner learns from
// kind() and answers with an ordinary window. The choice is made once, when the item is made. Main thread
// only, after the toolkit is set up; holds the session bus connection and the menu while it lives.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/logline/LogLine.h"
#include "platform/tray/StatusMenuEntry.h"

namespace platform::tray {

class NotifierItem;
class StatusIconFallback;

class StatusItem {
public:
    enum class Kind {
        kIndicator,  // a status-notifier item with its menu
        kTrayIcon,   // an icon on the XEmbed tray
        kNone,       // no tray host: nothing is shown
    };

    struct Config {
        std::string id;             // the indicator's identifier, e.g. the program's name
        std::string iconName;       // looked up in the icon theme
        std::string iconThemePath;  // a folder the tray host can read iconName from; may be empty
        std::string title;          // the item's title and tooltip
        std::vector<StatusMenuEntry> menu;
        std::function<void()> toggle;  // left click of the tray icon; may be empty
    };

    // Shows the item on the host found now; log takes a line when there is none, when the item cannot be
    // shown there, and on a status-notifier watcher each time a watcher takes it or refuses it.
    StatusItem(Config config, logline::LogLine log);
    // Removes the item from the tray.
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    Kind kind() const { return kind_; }
    // The icon's area on screen once it is shown, when its host tells it (only the XEmbed tray does).
    std::optional<GdkRectangle> geometry() const;

private:
    static void onEntryActivated(GtkMenuItem* item, gpointer entry);
    static void onMenuDestroyed(GtkWidget* menu, gpointer self);
    static bool watcherPresent(GDBusConnection* bus);

    // The tray icon's menu, made now from the entries when there is none.
    GtkMenu* menu();

    Config config_;
    Kind kind_ = Kind::kNone;
    GDBusConnection* bus_ = nullptr;  // owned reference; none without a session bus
    // Owned (sunk) reference to the tray icon's menu; none until it is first needed and from the time the
    // toolkit destroys it (its window destroyed by another X client takes it down) until it is next needed.
    GtkWidget* menu_ = nullptr;
    std::unique_ptr<NotifierItem> notifier_;    // only for kIndicator
    std::unique_ptr<StatusIconFallback> icon_;  // only for kTrayIcon
};

}  // namespace platform::tray
