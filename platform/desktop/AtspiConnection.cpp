/*
 * Carries the client's calls over the accessibility bus, and call is the one path to it. call
 * refuses a bus name still in its quiet period, connects on first use, and makes a blocking D-Bus
 * call bounded by the time-out. It turns any failure into an AxError through failureOf, which also
 * starts a quiet period after a time-out. property, setProperty, processOf and applications each
 * wrap call with a fixed interface, method and reply type, then unpack the answer. quietUntil_ is
 * the state call and failureOf share, measured on the injected clock.
 */
#include "platform/desktop/AtspiConnection.h"

#include <utility>

#include "platform/desktop/AtspiNames.h"

namespace platform::desktop {

namespace {

using namespace atspi;

// Frees a GError when its holder goes, so every return from call releases it.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, ErrorFree>;

}  // namespace

AtspiConnection::AtspiConnection(std::string address, logline::LogLine log, UptimeClock clock,
                                 std::chrono::milliseconds timeout)
    : address_(std::move(address)), log_(std::move(log)), clock_(std::move(clock)), timeout_(timeout) {}

AxError AtspiConnection::call(const std::string& bus, const std::string& path, const char* interface,
                              const char* method, GVariant* parameters, const char* replyType,
                              GVariantPtr& reply) {
    // A floating parameter must be consumed on every path.
    GVariantPtr owned(parameters != nullptr ? g_variant_ref_sink(parameters) : nullptr);
    // A bus name in its quiet period is answered without a call, and once its time is up the entry
    // is dropped so a later time-out starts a fresh period. Example: a time-out at clock 1 quiets
    // the name until 5000001; at 5000000 this returns at once, at 5000001 it erases the entry and
    // calls.
    const auto quiet = quietUntil_.find(bus);
    if (quiet != quietUntil_.end()) {
        if (clock_() < quiet->second) {
            return AxError::kCannotComplete;
        }
        quietUntil_.erase(quiet);
    }
    // Fails at once, without waiting, when no connection could be made.
    GDBusConnection* busConnection = connection();
    if (busConnection == nullptr) {
        return AxError::kCannotComplete;
    }
    GError* raw = nullptr;
    // Blocks for up to timeout_ milliseconds. NO_AUTO_START keeps the bus from starting a program
    // for a name nobody owns, and a non-null replyType makes a reply of another type fail.
    GVariant* answer = g_dbus_connection_call_sync(
        busConnection, bus.c_str(), path.c_str(), interface, method, owned.get(),
        replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        static_cast<gint>(timeout_.count()), nullptr, &raw);
    // Owns the error, which is freed whichever way the call ends.
    GErrorPtr error(raw);
    if (answer == nullptr) {
        return failureOf(bus, error.get());
    }
    // reply takes the answer's reference; it is set only on success and left as it was on failure.
    reply.reset(answer);
    return AxError::kSuccess;
}

AxError AtspiConnection::property(const std::string& bus, const std::string& path, const char* interface,
                                  const char* name, GVariantPtr& value) {
    GVariantPtr reply;
    const AxError result =
        call(bus, path, kProperties, "Get", g_variant_new("(ss)", interface, name), "(v)", reply);
    if (result == AxError::kIllegalArgument) {
        // Servers answer a property of an interface the object lacks as a bad argument.
        return AxError::kAttributeUnsupported;
    }
    if (result != AxError::kSuccess) {
        return result;
    }
    // Unboxes the variant, and value owns the reference that g_variant_get returns.
    GVariant* inner = nullptr;
    g_variant_get(reply.get(), "(v)", &inner);
    value.reset(inner);
    return AxError::kSuccess;
}

AxError AtspiConnection::setProperty(const std::string& bus, const std::string& path, const char* interface,
                                     const char* name, GVariant* value) {
    GVariantPtr reply;
    // A null reply type accepts any reply, and the "v" in the tuple takes in a floating value,
    // consuming it.
    return call(bus, path, kProperties, "Set", g_variant_new("(ssv)", interface, name, value), nullptr,
                reply);
}

AxError AtspiConnection::processOf(const std::string& bus, pid_t& pid) {
    GVariantPtr reply;
    // Asks the bus daemon rather than the application. Only kCannotComplete passes through below;
    // every other failure counts the name as gone.
    const AxError result = call(kBusDaemon, kBusDaemonPath, kBusDaemon, "GetConnectionUnixProcessID",
                                g_variant_new("(s)", bus.c_str()), "(u)", reply);
    if (result != AxError::kSuccess) {
        // The name went away between the registry's list and this question.
        return result == AxError::kCannotComplete ? result : AxError::kInvalidElement;
    }
    guint32 value = 0;
    g_variant_get(reply.get(), "(u)", &value);
    pid = static_cast<pid_t>(value);
    return AxError::kSuccess;
}

AxError AtspiConnection::applications(std::vector<std::string>& buses) {
    GVariantPtr reply;
    // The registry's root lists applications as pairs of bus name and path, and only the names are
    // kept.
    const AxError result = call(kRegistry, kRootPath, kAccessible, "GetChildren", nullptr, "(a(so))", reply);
    if (result != AxError::kSuccess) {
        return result;
    }
    GVariantIter* children = nullptr;
    g_variant_get(reply.get(), "(a(so))", &children);
    const gchar* name = nullptr;
    const gchar* path = nullptr;
    // Cleared only on success, so a failed call leaves buses as it was.
    buses.clear();
    // The &s and &o formats borrow strings from reply, which stays alive through the loop, and
    // emplace_back copies each name before the iterator is freed.
    while (g_variant_iter_next(children, "(&s&o)", &name, &path)) {
        buses.emplace_back(name);
    }
    g_variant_iter_free(children);
    return AxError::kSuccess;
}

// Tries to connect at most once. After a failure, connectFailed_ stops further attempts, so every
// later call gets null at once instead of retrying.
GDBusConnection* AtspiConnection::connection() {
    // An empty address names no accessibility bus (connectBus would take the session bus for it).
    if (!connection_ && !connectFailed_ && !address_.empty()) {
        connection_ = connectBus(address_, log_);
        connectFailed_ = !connection_;
    }
    if (address_.empty()) {
        connectFailed_ = true;
    }
    return connection_.get();
}

AxError AtspiConnection::failureOf(const std::string& bus, const GError* error) {
    // Only a GIO time-out starts a quiet period, stamped from the clock after the call has
    // returned. The D-Bus time-out codes below give kCannotComplete without one.
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT) {
        const auto quiet = std::chrono::duration_cast<std::chrono::microseconds>(kQuietPeriod).count();
        quietUntil_[bus] = clock_() + static_cast<uint64_t>(quiet);
        return AxError::kCannotComplete;
    }
    // Errors outside the D-Bus domain, such as local I/O errors, count as not completed.
    if (error->domain != G_DBUS_ERROR) {
        return AxError::kCannotComplete;
    }
    switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
            // The application is gone, or went while it was to answer.
            return AxError::kInvalidElement;
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_UNKNOWN_INTERFACE:
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_UNKNOWN_PROPERTY:
            return AxError::kAttributeUnsupported;
        case G_DBUS_ERROR_INVALID_ARGS:
            return AxError::kIllegalArgument;
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_DISCONNECTED:
            return AxError::kCannotComplete;
        // Any other D-Bus error is a failure the peer reported.
        default:
            return AxError::kFailure;
    }
}

}  // namespace platform::desktop
