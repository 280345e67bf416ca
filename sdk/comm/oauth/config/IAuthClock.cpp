#include "comm/oauth/config/IAuthClock.h"

#include "qdrt/time/QDTime.h"

namespace comm::http::auth {

namespace {

class SystemAuthClock : public IAuthClock {
public:
    uint64_t wallMilliseconds() override { return QDTime::getTimeMilliseconds(); }
    // The microsecond clock, since the millisecond one wraps after 49 days.
    uint64_t uptimeMilliseconds() override { return QDTime::getUptimeMicroseconds() / 1000; }
};

}  // namespace

IAuthClockPtr IAuthClock::system() {
    static const IAuthClockPtr clock = std::make_shared<SystemAuthClock>();
    return clock;
}

}  // namespace comm::http::auth
