#include "platform/desktop/BusConnection.h"

namespace platform::desktop {

BusConnectionPtr connectBus(const std::string& address, const logline::LogLine& log) {
    GError* error = nullptr;
    gchar* sessionAddress = nullptr;
    if (address.empty()) {
        sessionAddress = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    }
    const char* target = address.empty() ? sessionAddress : address.c_str();
    GDBusConnection* connection = nullptr;
    if (target != nullptr) {
        connection = g_dbus_connection_new_for_address_sync(
            target,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    }
    if (connection == nullptr) {
        if (log) {
            log(std::string("D-Bus ") + (address.empty() ? "session bus" : address) +
                " cannot be reached: " + (error != nullptr ? error->message : "no address"));
        }
    } else {
        g_dbus_connection_set_exit_on_close(connection, FALSE);
    }
    if (error != nullptr) {
        g_error_free(error);
    }
    g_free(sessionAddress);
    return BusConnectionPtr(connection);
}

}  // namespace platform::desktop
