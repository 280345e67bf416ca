/*
 * Locates the accessibility bus and switches toolkit accessibility on through the bus service on
 * the session bus. callService opens a new connection for each call, makes one synchronous call
 * with kServiceTimeout, and logs any failure. address prefers the environment variable. isUsable
 * tries a connection to that address. enableToolkitAccessibility writes the IsEnabled status
 * property.
 */
#include "platform/desktop/AccessibilityBus.h"

#include <cstdlib>
#include <utility>

#include "platform/desktop/BusConnection.h"
#include "platform/desktop/GVariantPtr.h"

namespace platform::desktop {

namespace {

constexpr char kService[] = "org.a11y.Bus";
constexpr char kServicePath[] = "/org/a11y/bus";
constexpr char kStatus[] = "org.a11y.Status";

// Calls the bus service; null, with a log line, when it does not answer.
GVariantPtr callService(const logline::LogLine& log, const char* interface, const char* method,
                        GVariant* parameters, const char* replyType) {
    // g_variant_ref_sink takes over a floating reference, so owned holds the parameters even if
    // the connection fails before the call.
    GVariantPtr owned(parameters != nullptr ? g_variant_ref_sink(parameters) : nullptr);
    const BusConnectionPtr session = connectBus("", log);
    if (!session) {
        return nullptr;
    }
    GError* error = nullptr;
    // GDBus checks the reply against replyType and reports a mismatch as an error. A null
    // replyType accepts any reply, as for Set.
    GVariant* reply = g_dbus_connection_call_sync(
        session.get(), kService, kServicePath, interface, method, owned.get(),
        replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE,
        static_cast<gint>(AccessibilityBus::kServiceTimeout.count()), nullptr, &error);
    if (reply == nullptr) {
        if (log) {
            log(std::string("The accessibility bus service did not answer ") + method + ": " +
                error->message);
        }
        g_error_free(error);
    }
    return GVariantPtr(reply);
}

}  // namespace

AccessibilityBus::AccessibilityBus(logline::LogLine log) : log_(std::move(log)) {}

std::string AccessibilityBus::address() const {
    const char* fixed = std::getenv("AT_SPI_BUS_ADDRESS");
    // A variable set but empty counts as unset, so the service is asked.
    if (fixed != nullptr && *fixed != '\0') {
        return fixed;
    }
    const GVariantPtr reply = callService(log_, kService, "GetAddress", nullptr, "(s)");
    if (!reply) {
        return "";
    }
    const gchar* address = nullptr;
    // "&s" borrows the string from the reply, and it is copied into the returned std::string while
    // reply is still alive.
    g_variant_get(reply.get(), "(&s)", &address);
    return address;
}

bool AccessibilityBus::isUsable() const {
    const std::string where = address();
    return !where.empty() && connectBus(where, log_) != nullptr;
}

bool AccessibilityBus::enableToolkitAccessibility() const {
    const GVariantPtr reply =
        callService(log_, kProperties, "Set",
                    g_variant_new("(ssv)", kStatus, "IsEnabled", g_variant_new_boolean(TRUE)), nullptr);
    return reply != nullptr;
}

}  // namespace platform::desktop
