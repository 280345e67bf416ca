/*
 * Supplies the process-wide wall clock for cookies: one SystemCookieClock, created on the first
 * call to system and shared by every call after it.
 */
#include "comm/http/HttpCookieClock.h"

#include "qdrt/time/QDTime.h"

namespace comm::http {

namespace {

class SystemCookieClock : public HttpCookieClock {
public:
    uint64_t nowSeconds() override { return QDTime::getTimeSeconds(); }
};

}  // namespace

HttpCookieClockPtr HttpCookieClock::system() {
    // C++ runs this static's initialization once, even under concurrent first calls.
    static const HttpCookieClockPtr clock = std::make_shared<SystemCookieClock>();
    return clock;
}

}  // namespace comm::http
