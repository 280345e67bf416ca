// Implemented by whoever waits for a stream throttle to let bytes through again. Held weakly by the
// throttle; called on the throttle's scheduler thread.
#pragma once

namespace sockets::jscheduler {

class IStreamThrottleListener {
public:
    virtual ~IStreamThrottleListener() = default;

    // Transfer may go on: the quota was raised above the bytes used, or a new period began. The
    // listener may drop the throttle during the call.
    virtual void onThrottleReleased() = 0;
};

}  // namespace sockets::jscheduler
