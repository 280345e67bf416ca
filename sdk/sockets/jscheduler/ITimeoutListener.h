// Told by a JTimeoutTask that its one-shot time-out has expired; on the scheduler's thread.
#pragma once

namespace sockets::jscheduler {

class ITimeoutListener {
public:
    virtual ~ITimeoutListener() = default;

    virtual void onTimeout() = 0;
};

}  // namespace sockets::jscheduler
