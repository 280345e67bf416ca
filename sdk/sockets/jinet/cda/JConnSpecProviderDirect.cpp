/*
 * Answers each request inside the call, without using the scheduler: a direct spec on the first
 * port, or failure 2008 when no port is set.
 */
#include "sockets/jinet/cda/JConnSpecProviderDirect.h"

#include <memory>

namespace sockets::jinet {

void JConnSpecProviderDirect::acquireSpec(jscheduler::IScheduler* /*scheduler*/,
                                          const IConnectionSpecListenerPtr& listener) {
    if (getPorts().empty()) {
        listener->handleSpecAcquireFailed(QDResult(2008, "No port"));
        return;
    }
    const auto spec = std::make_shared<JConnectionSpec>();
    spec->type = eConnectionDirect;
    spec->source = eSourceManual;
    spec->protocol = getProtocol()->getProtocolId();
    // Any later ports are ignored; the value is narrowed to the spec's 16-bit port.
    spec->port = static_cast<uint16_t>(getPorts().front());
    listener->handleSpecAcquired(spec);
}

}  // namespace sockets::jinet
