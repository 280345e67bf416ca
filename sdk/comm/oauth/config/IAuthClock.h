// The clocks of the OAuth layer: the wall clock for the expiration times it reports and persists,
// and the uptime clock for deciding whether an access token is still used, so that setting the
// system time moves no token's end. Replaceable so that tests can move time; shared, any thread.
#pragma once

#include <cstdint>
#include <memory>

namespace comm::http::auth {

class IAuthClock;
using IAuthClockPtr = std::shared_ptr<IAuthClock>;

class IAuthClock {
public:
    virtual ~IAuthClock() = default;

    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual uint64_t wallMilliseconds() = 0;
    // Milliseconds of a clock that never steps back, from an arbitrary start.
    virtual uint64_t uptimeMilliseconds() = 0;

    // The process-wide clock over QDTime.
    static IAuthClockPtr system();
};

}  // namespace comm::http::auth
