// Told by a JPeriodicTask that a period has passed; on the scheduler's thread.
#pragma once

namespace sockets::jscheduler {

class IPeriodListener {
public:
    virtual ~IPeriodListener() = default;

    virtual void handlePeriod() = 0;
};

}  // namespace sockets::jscheduler
