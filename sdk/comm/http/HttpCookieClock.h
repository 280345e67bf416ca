// The wall clock the cookie jar and the Set-Cookie parser read: cookie expiry is a date, so it is
// measured on the wall clock, never the uptime clock. Replaceable so that tests can move time.
// Shared between a jar and its parsers; implementations answer from any thread.
#pragma once

#include <cstdint>
#include <memory>

namespace comm::http {

class HttpCookieClock;
using HttpCookieClockPtr = std::shared_ptr<HttpCookieClock>;

class HttpCookieClock {
public:
    virtual ~HttpCookieClock() = default;

    // Whole seconds since 1970-01-01 00:00:00 UTC.
    virtual uint64_t nowSeconds() = 0;

    // The process-wide clock over QDTime::getTimeSeconds.
    static HttpCookieClockPtr system();
};

}  // namespace comm::http
