// The owner's view of a stream throttle: the socket's view plus the quota. The owner (the HTTP
// session layer's bandwidth stream) sets the quota and hands the IStreamThrottle view to the socket.
// Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/IStreamThrottle.h"

namespace sockets::jscheduler {

class IStreamThrottleControl : public IStreamThrottle {
public:
    // The bytes allowed per period of one second. When the bytes used in the current period stay
    // below it, the listener (when alive) hears onThrottleReleased at once, as the last step.
    virtual void setQuota(uint64_t bytes) = 0;
};

using IStreamThrottleControlPtr = std::shared_ptr<IStreamThrottleControl>;

}  // namespace sockets::jscheduler
