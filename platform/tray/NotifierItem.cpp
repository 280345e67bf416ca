#include "platform/tray/NotifierItem.h"

#include <cstring>
#include <utility>

namespace platform::tray {

namespace {

constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
// The bus checks every call against it: a method or argument the protocol does not have is refused
// before it reaches the item.
constexpr char kItemIntrospection[] =
    "<node>"
    "  <interface name='org.kde.StatusNotifierItem'>"
    "    <property name='Category' type='s' access='read'/>"
    "    <property name='Id' type='s' access='read'/>"
    "    <property name='Title' type='s' access='read'/>"
    "    <property name='Status' type='s' access='read'/>"
    "    <property name='WindowId' type='i' access='read'/>"
    "    <property name='IconName' type='s' access='read'/>"
    "    <property name='IconThemePath' type='s' access='read'/>"
    "    <property name='ItemIsMenu' type='b' access='read'/>"
    "    <property name='Menu' type='o' access='read'/>"
    "    <method name='ContextMenu'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "    <method name='Activate'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "    <method name='SecondaryActivate'><arg type='i' direction='in'/><arg type='i' "
    "direction='in'/></method>"
    "    <method name='Scroll'><arg type='i' direction='in'/><arg type='s' direction='in'/></method>"
    "    <signal name='NewStatus'><arg type='s'/></signal>"
    "  </interface>"
    "</node>";

GDBusInterfaceInfo* itemInterfaceInfo() {
    // Parsed once, kept for the process: the same description serves every item.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kItemIntrospection, nullptr);
    return node->interfaces[0];
}

// The item's object path: the identifier as an element of a path, any character but a letter, a digit
// and "_" written as "_".
std::string pathFor(const std::string& id) {
    std::string path = "/StatusNotifierItem/";
    for (const char c : id) {
        path += g_ascii_isalnum(c) ? c : '_';
    }
    return id.empty() ? path + "item" : path;
}

}  // namespace

std::unique_ptr<NotifierItem> NotifierItem::exportOn(GDBusConnection* bus, Look look,
                                                     std::vector<StatusMenuEntry> menu, logline::LogLine log,
                                                     std::string& failure) {
    std::unique_ptr<NotifierItem> item(new NotifierItem(bus, std::move(look), std::move(log)));
    item->menu_ = NotifierMenu::exportOn(bus, item->path_ + "/Menu", std::move(menu), failure);
    if (item->menu_ == nullptr) {
        return nullptr;
    }
    GError* error = nullptr;
    item->registration_ = g_dbus_connection_register_object(bus, item->path_.c_str(), itemInterfaceInfo(),
                                                            &vtable(), item.get(), nullptr, &error);
    if (item->registration_ == 0) {
        failure = "cannot export the item at " + item->path_ + ": " +
                  (error != nullptr ? error->message : "(null)");
        g_clear_error(&error);
        return nullptr;
    }
    // Watched only once the item and its menu are on the bus: a watcher may read both as soon as it
    // hears the path.
    item->watch_ = g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                  &onWatcherAppeared, nullptr, item.get(), nullptr);
    return item;
}

NotifierItem::NotifierItem(GDBusConnection* bus, Look look, logline::LogLine log)
    : bus_(static_cast<GDBusConnection*>(g_object_ref(bus))),
      look_(std::move(look)),
      log_(std::move(log)),
      path_(pathFor(look_.id)),
      cancellable_(g_cancellable_new()) {}

NotifierItem::~NotifierItem() {
    g_cancellable_cancel(cancellable_);
    if (watch_ != 0) {
        g_bus_unwatch_name(watch_);
    }
    if (registration_ != 0) {
        // Hosts hide a passive item. A connection that is closed has no host left to tell.
        g_dbus_connection_emit_signal(bus_, nullptr, path_.c_str(), kItemInterface, "NewStatus",
                                      g_variant_new("(s)", "Passive"), nullptr);
        g_dbus_connection_unregister_object(bus_, registration_);
    }
    menu_.reset();
    // Answers and signals are only queued for the connection's own thread; a program that ends with the
    // item (its menu's "Quit") would drop them, leaving the host without the answer to its click and
    // showing an item that is gone.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    g_object_unref(cancellable_);
    g_object_unref(bus_);
}

const GDBusInterfaceVTable& NotifierItem::vtable() {
    static const GDBusInterfaceVTable table = {&onMethodCall, &onGetProperty, nullptr, {}};
    return table;
}

void NotifierItem::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                GVariant*, GDBusMethodInvocation* invocation, gpointer) {
    // The item is a menu only: hosts show the menu, so clicks and scrolls ask for nothing more.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* NotifierItem::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar* property, GError**, gpointer self) {
    const NotifierItem& item = *static_cast<const NotifierItem*>(self);
    if (std::strcmp(property, "Category") == 0) {
        return g_variant_new_string("ApplicationStatus");
    }
    if (std::strcmp(property, "Id") == 0) {
        return g_variant_new_string(item.look_.id.c_str());
    }
    if (std::strcmp(property, "Title") == 0) {
        return g_variant_new_string(item.look_.title.c_str());
    }
    if (std::strcmp(property, "Status") == 0) {
        return g_variant_new_string("Active");
    }
    if (std::strcmp(property, "WindowId") == 0) {
        return g_variant_new_int32(0);
    }
    if (std::strcmp(property, "IconName") == 0) {
        return g_variant_new_string(item.look_.iconName.c_str());
    }
    if (std::strcmp(property, "IconThemePath") == 0) {
        return g_variant_new_string(item.look_.iconThemePath.c_str());
    }
    if (std::strcmp(property, "ItemIsMenu") == 0) {
        return g_variant_new_boolean(TRUE);
    }
    // Menu.
    return g_variant_new_object_path((item.path_ + "/Menu").c_str());
}

void NotifierItem::onWatcherAppeared(GDBusConnection* bus, const gchar*, const gchar* owner, gpointer self) {
    NotifierItem& item = *static_cast<NotifierItem*>(self);
    g_dbus_connection_call(bus, owner, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", item.path_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           item.cancellable_, &onRegistered, &item);
}

void NotifierItem::onRegistered(GObject* bus, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    // The item's end cancels its calls, and a cancelled call reports its cancellation whatever came back.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    const NotifierItem& item = *static_cast<const NotifierItem*>(self);
    if (item.log_) {
        item.log_(error == nullptr
                      ? std::string("Status item: the tray host took the item")
                      : std::string("Status item: the tray host refused the item: ") + error->message);
    }
    g_clear_error(&error);
}

}  // namespace platform::tray
