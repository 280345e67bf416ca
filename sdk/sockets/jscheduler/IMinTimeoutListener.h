// Told by a JMinTimeoutTask that an owner's second time-out has expired; on the scheduler's thread.
#pragma once

namespace sockets::jscheduler {

class IMinTimeoutListener {
public:
    virtual ~IMinTimeoutListener() = default;

    virtual void onMinTimeout() = 0;
};

}  // namespace sockets::jscheduler
