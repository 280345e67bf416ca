// The bandwidth-limited stream of one connection: registers both directions with the session's
// grant provider and applies its grants to the connection's two throttles. Held by shared pointer
// by its request host; scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IStreamThrottleControl.h"

namespace comm::http {

class IHttpBandwidthStream {
public:
    virtual ~IHttpBandwidthStream() = default;

    // The throttle that limits what the connection sends.
    virtual void setSendThrottle(const sockets::jscheduler::IStreamThrottleControlPtr& throttle) = 0;
    // The throttle that limits what the connection receives.
    virtual void setReceiveThrottle(const sockets::jscheduler::IStreamThrottleControlPtr& throttle) = 0;
    // Registers both directions; a failure leaves the stream not started.
    virtual QDResult start() = 0;
    // Releases the registrations.
    virtual void stop() = 0;
    virtual bool isStarted() = 0;
};

using IHttpBandwidthStreamPtr = std::shared_ptr<IHttpBandwidthStream>;

}  // namespace comm::http
