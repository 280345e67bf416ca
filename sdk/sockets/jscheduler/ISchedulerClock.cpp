/*
 * Supplies the shared default clock, which reads microseconds from the system uptime counter.
 */
#include "sockets/jscheduler/ISchedulerClock.h"

#include "qdrt/time/QDTime.h"

namespace sockets::jscheduler {

namespace {

class JUptimeClock : public ISchedulerClock {
public:
    uint64_t getMicroseconds() override { return QDTime::getUptimeMicroseconds(); }
};

}  // namespace

const ISchedulerClockPtr& ISchedulerClock::uptime() {
    // Built once, on the first call; every caller gets the same pointer.
    static const ISchedulerClockPtr clock = std::make_shared<JUptimeClock>();
    return clock;
}

}  // namespace sockets::jscheduler
