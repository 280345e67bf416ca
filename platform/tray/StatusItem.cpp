/*
 * Picks the tray host once, in the constructor. It exports a status-notifier item when the session
 * bus reports an owner for the watcher's name and the export succeeds. Otherwise it shows the
 * XEmbed icon when a tray owns the selection, and otherwise nothing, with a log line. The icon's
 * menu is built by menu() on its first right click and built again after the toolkit destroys it.
 * Its items call back into entries held in config_. The destructor removes the icon and the
 * notifier before the menu and the connection.
 */
#include "platform/tray/StatusItem.h"

#include <utility>

#include "platform/tray/NotifierItem.h"
#include "platform/tray/StatusIconFallback.h"

namespace platform::tray {

namespace {

// Time the bus daemon has to say whether the watcher runs (5 s); it answers at once unless it hangs.
constexpr int kNameQueryTimeoutMs = 5000;

}  // namespace

// config_ is moved in first, because the menu items later point into config_.menu, and the icon's
// callbacks read it through this.
StatusItem::StatusItem(Config config, logline::LogLine log) : config_(std::move(config)) {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // Without a bus only the XEmbed tray is tried.
    if (bus_ == nullptr) {
        if (log) {
            log(std::string("Status item: no session bus: ") + error->message);
        }
        g_error_free(error);
    }
    // A failed export is logged and falls through to the XEmbed tray, since kind_ stays kNone.
    if (bus_ != nullptr && watcherPresent(bus_)) {
        std::string failure;
        notifier_ =
            NotifierItem::exportOn(bus_, {config_.id, config_.iconName, config_.iconThemePath, config_.title},
                                   config_.menu, log, failure);
        if (notifier_ != nullptr) {
            kind_ = Kind::kIndicator;
        } else if (log) {
            log("Status item: " + failure);
        }
    }
    if (kind_ != Kind::kNone) {
        return;
    }
    if (StatusIconFallback::trayPresent(gdk_screen_get_default())) {
        kind_ = Kind::kTrayIcon;
        icon_ = std::make_unique<StatusIconFallback>(
            config_.iconName, config_.title, [this] { return menu(); }, config_.toggle);
    } else if (log) {
        log("Status item: no tray host on this desktop");
    }
}

StatusItem::~StatusItem() {
    // The icon and the notifier go first, because their callbacks reach back into this object.
    icon_.reset();
    notifier_.reset();
    if (menu_ != nullptr) {
        GtkWidget* menu = std::exchange(menu_, nullptr);
        // Disconnecting first keeps onMenuDestroyed from running during gtk_widget_destroy and
        // dropping the reference that the next line drops.
        g_signal_handlers_disconnect_by_data(menu, this);
        gtk_widget_destroy(menu);
        g_object_unref(menu);
    }
    if (bus_ != nullptr) {
        g_object_unref(bus_);
    }
}

std::optional<GdkRectangle> StatusItem::geometry() const {
    // Only the XEmbed icon can report where it is.
    return icon_ != nullptr ? icon_->geometry() : std::nullopt;
}

void StatusItem::onEntryActivated(GtkMenuItem*, gpointer entry) {
    const StatusMenuEntry* chosen = static_cast<const StatusMenuEntry*>(entry);
    if (chosen->activate) {
        chosen->activate();
    }
}

void StatusItem::onMenuDestroyed(GtkWidget* menu, gpointer self) {
    auto* item = static_cast<StatusItem*>(self);
    // The destroyed menu's sunk reference is dropped and menu_ is cleared, so the next menu()
    // builds a new one.
    g_signal_handlers_disconnect_by_data(menu, item);
    item->menu_ = nullptr;
    g_object_unref(menu);
}

bool StatusItem::watcherPresent(GDBusConnection* bus) {
    // A failed or timed-out call gives a null reply, which counts as no watcher.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", NotifierItem::kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        kNameQueryTimeoutMs, nullptr, nullptr);
    if (reply == nullptr) {
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

GtkMenu* StatusItem::menu() {
    if (menu_ != nullptr) {
        return GTK_MENU(menu_);
    }
    GtkWidget* menu = gtk_menu_new();
    // Sinking the floating menu makes menu_ its owner, so it lives between popups until the
    // destructor or onMenuDestroyed drops it.
    g_object_ref_sink(menu);
    for (const StatusMenuEntry& entry : config_.menu) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        // The entries live in config_, which the item keeps as long as the menu.
        g_signal_connect(item, "activate", G_CALLBACK(&onEntryActivated),
                         const_cast<StatusMenuEntry*>(&entry));
        // Each item is appended to the menu shell, which holds it from then on.
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    // Another X client may destroy the menu's window, which takes the menu down with it: the next popup
    // gets a new one.
    g_signal_connect(menu, "destroy", G_CALLBACK(&onMenuDestroyed), this);
    menu_ = menu;
    return GTK_MENU(menu);
}

}  // namespace platform::tray
