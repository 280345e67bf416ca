// One connection to the desktop's accessibility bus, and the calls of the accessibility client on it:
// each call waits at most the call time-out, and its failure becomes an AxError. A bus name that let a
// call time out answers kCannotComplete at once, without a call, for the quiet period after it, so a hung
// application costs one time-out per read instead of one per attribute. Connects at the first call; a
// bus that cannot be reached makes every call kCannotComplete. Not thread-safe: the main thread only.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop/AxError.h"
#include "platform/desktop/BusConnection.h"
#include "platform/desktop/GVariantPtr.h"
#include "platform/logline/LogLine.h"

namespace platform::desktop {

class AtspiConnection {
public:
    // Microseconds on a clock that never goes back.
    using UptimeClock = std::function<uint64_t()>;

    // How long one call may wait for its answer: 1 s.
    static constexpr std::chrono::milliseconds kCallTimeout{1000};
    // How long a bus name that timed out is not asked again: 5 s.
    static constexpr std::chrono::seconds kQuietPeriod{5};

    AtspiConnection(std::string address, logline::LogLine log, UptimeClock clock,
                    std::chrono::milliseconds timeout);
    AtspiConnection(const AtspiConnection&) = delete;
    AtspiConnection& operator=(const AtspiConnection&) = delete;

    // Calls interface.method on the object; parameters (may be null) are consumed when floating. The
    // answer, of type replyType, into reply. An unknown object, interface, method or property gives
    // kAttributeUnsupported: the caller tells a missing interface from a gone element.
    AxError call(const std::string& bus, const std::string& path, const char* interface, const char* method,
                 GVariant* parameters, const char* replyType, GVariantPtr& reply);
    // The property's value, unboxed, into value; a property the object lacks gives kAttributeUnsupported.
    AxError property(const std::string& bus, const std::string& path, const char* interface, const char* name,
                     GVariantPtr& value);
    // Writes the property; value is consumed when floating.
    AxError setProperty(const std::string& bus, const std::string& path, const char* interface,
                        const char* name, GVariant* value);

    // The process behind a bus name, from the bus itself.
    AxError processOf(const std::string& bus, pid_t& pid);
    // The bus names of the applications the registry knows, in its order.
    AxError applications(std::vector<std::string>& buses);

private:
    // The connection, made at the first use; null when the bus cannot be reached.
    GDBusConnection* connection();
    AxError failureOf(const std::string& bus, const GError* error);

    std::string address_;                         // the bus address
    logline::LogLine log_;                        // may be empty
    UptimeClock clock_;                           // for the quiet periods
    std::chrono::milliseconds timeout_;           // per call
    BusConnectionPtr connection_;                 // null until connected
    bool connectFailed_ = false;                  // the one attempt to connect failed
    std::map<std::string, uint64_t> quietUntil_;  // bus name -> end of its quiet period, clock_ microseconds
};

}  // namespace platform::desktop
