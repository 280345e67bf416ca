// The status-notifier item's menu as tray hosts read it (com.canonical.dbusmenu): one flat level of
// entries under a root, exported on a bus connection the owner holds, so that the menu is on the bus
// before the item names it to a host. A host's "clicked" on an entry runs the entry's function once the
// call is answered, as the handler's last act, since the function may destroy the menu. The entries never
// change while they are exported. Main thread only (the thread whose default main context runs the
// connection's calls); keeps a reference to the connection.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tray/StatusMenuEntry.h"

namespace platform::tray {

class NotifierMenu {
public:
    // The menu exported at path on bus; null with failure set when the object cannot be exported.
    static std::unique_ptr<NotifierMenu> exportOn(GDBusConnection* bus, const std::string& path,
                                                  std::vector<StatusMenuEntry> entries, std::string& failure);
    // Withdraws the menu from the bus.
    ~NotifierMenu();
    NotifierMenu(const NotifierMenu&) = delete;
    NotifierMenu& operator=(const NotifierMenu&) = delete;

private:
    NotifierMenu(GDBusConnection* bus, std::vector<StatusMenuEntry> entries);

    // The handlers of the exported object.
    static const GDBusInterfaceVTable& vtable();
    static void onMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* onGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);

    // Whether id names the root (0) or an entry (1 to the number of entries).
    bool known(gint32 id) const;
    // The properties of id, only those named unless names is empty.
    GVariant* properties(gint32 id, const std::vector<std::string>& names) const;
    // id with its properties and, when depth is not 0, its children (-1: all levels).
    GVariant* layout(gint32 id, gint32 depth, const std::vector<std::string>& names) const;
    // Each answers one method of the protocol; a call naming an unknown id is refused with
    // org.freedesktop.DBus.Error.InvalidArgs. The event methods answer first and then run what the
    // events ask for, as their last act.
    void answerGetLayout(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void answerGetGroupProperties(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void answerGetProperty(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void answerEvent(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void answerEventGroup(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void answerAboutToShow(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void answerAboutToShowGroup(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    // The function a "clicked" on the entry id asks for; other events and the root ask for none.
    std::function<void()> actionOf(gint32 id, const gchar* eventId) const;

    GDBusConnection* bus_ = nullptr;        // owned reference
    std::vector<StatusMenuEntry> entries_;  // entry i has the id i + 1
    guint registration_ = 0;                // the exported object; 0 before the export
};

}  // namespace platform::tray
