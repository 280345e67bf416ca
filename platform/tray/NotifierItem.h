// The application's status-notifier item (org.kde.StatusNotifierItem) and its menu (NotifierMenu), both
// exported on a bus connection the owner holds, and named to the status-notifier watcher whenever the
// watcher's name has an owner: at once when it has one, and again each time a watcher comes up. Since it
// works on a connection that is there before it starts, it never depends on the order in which asynchronous
// bus set-ups finish. The item shows an icon of the theme and is a menu only: hosts open the menu on any
// click. It says "Passive" when it goes, so that hosts hide it. log hears whether a watcher took the item.
// Main thread only (the thread whose default main context runs the connection's calls); keeps a reference
// to the connection.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/logline/LogLine.h"
#include "platform/tray/NotifierMenu.h"
#include "platform/tray/StatusMenuEntry.h"

namespace platform::tray {

class NotifierItem {
public:
    // The watcher's well-known bus name.
    static constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";

    struct Look {
        std::string id;             // the item's identifier, e.g. the program's name
        std::string iconName;       // looked up in the icon theme
        std::string iconThemePath;  // a folder the host can read iconName from; may be empty
        std::string title;          // the item's title
    };

    // The item exported on bus and watching for the watcher; null with failure set when it cannot be
    // exported.
    static std::unique_ptr<NotifierItem> exportOn(GDBusConnection* bus, Look look,
                                                  std::vector<StatusMenuEntry> menu, logline::LogLine log,
                                                  std::string& failure);
    // Says "Passive", stops watching and withdraws the item and its menu; a registration still under way
    // is dropped unheard. Returns once the connection has sent what it held, answers to the menu included.
    ~NotifierItem();
    NotifierItem(const NotifierItem&) = delete;
    NotifierItem& operator=(const NotifierItem&) = delete;

    // The item's object path, which the watcher is given.
    const std::string& path() const { return path_; }

private:
    NotifierItem(GDBusConnection* bus, Look look, logline::LogLine log);

    // The handlers of the exported object.
    static const GDBusInterfaceVTable& vtable();
    static void onMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* onGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);
    // The watcher's name gained an owner: the item is named to it.
    static void onWatcherAppeared(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);
    // The watcher's answer; self is not touched when the item went meanwhile.
    static void onRegistered(GObject* bus, GAsyncResult* result, gpointer self);

    GDBusConnection* bus_ = nullptr;  // owned reference
    Look look_;
    logline::LogLine log_;  // may be empty
    std::string path_;      // of the item; its menu's is path_ + "/Menu"
    std::unique_ptr<NotifierMenu> menu_;
    guint registration_ = 0;               // the exported item; 0 before the export
    guint watch_ = 0;                      // the watch on the watcher's name; 0 before it starts
    GCancellable* cancellable_ = nullptr;  // owned; cancelled when the item goes
};

}  // namespace platform::tray
