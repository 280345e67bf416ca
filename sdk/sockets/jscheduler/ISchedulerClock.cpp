#include "sockets/jscheduler/ISchedulerClock.h"

#include "qdrt/time/QDTime.h"

namespace sockets::jscheduler {

namespace {

constexpr uint64_t kMicrosecondsPerMillisecond = 1000;

class JUptimeClock : public ISchedulerClock {
public:
    uint64_t getMilliseconds() override {
        return QDTime::getUptimeMicroseconds() / kMicrosecondsPerMillisecond;
    }
};

}  // namespace

ISchedulerClockPtr ISchedulerClock::uptime() {
    static const ISchedulerClockPtr clock = std::make_shared<JUptimeClock>();
    return clock;
}

}  // namespace sockets::jscheduler
