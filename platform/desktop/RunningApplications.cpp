#include "platform/desktop/RunningApplications.h"

#include "platform/desktop/BusConnection.h"
#include "platform/desktop/GVariantPtr.h"

namespace platform::desktop {

namespace {

// The bus daemon answers at once; a longer wait means it hangs.
constexpr gint kTimeoutMilliseconds = 1000;

GVariantPtr askBus(GDBusConnection* bus, const char* method, const std::string& name, const char* replyType) {
    return GVariantPtr(g_dbus_connection_call_sync(
        bus, kBusDaemon, kBusDaemonPath, kBusDaemon, method, g_variant_new("(s)", name.c_str()),
        G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kTimeoutMilliseconds, nullptr, nullptr));
}

}  // namespace

std::vector<pid_t> RunningApplications::processesFor(const std::string& busName,
                                                     const logline::LogLine& log) {
    std::vector<pid_t> out;
    const BusConnectionPtr bus = connectBus("", log);
    if (!bus) {
        return out;
    }
    // A name without an owner answers an error: no process runs the application.
    const GVariantPtr owners = askBus(bus.get(), "ListQueuedOwners", busName, "(as)");
    if (!owners) {
        return out;
    }
    GVariantIter* names = nullptr;
    g_variant_get(owners.get(), "(as)", &names);
    const gchar* unique = nullptr;
    while (g_variant_iter_next(names, "&s", &unique)) {
        const GVariantPtr pid = askBus(bus.get(), "GetConnectionUnixProcessID", unique, "(u)");
        if (pid) {
            guint32 value = 0;
            g_variant_get(pid.get(), "(u)", &value);
            out.push_back(static_cast<pid_t>(value));
        }
    }
    g_variant_iter_free(names);
    return out;
}

}  // namespace platform::desktop
