// A cookie clock that tests set and move by hand.
#pragma once

#include <atomic>
#include <cstdint>

#include "comm/http/HttpCookieClock.h"

namespace comm::http {

// The tests' "now": 2026-01-01 00:00:00 UTC, a Thursday.
constexpr uint64_t kCookieTestNow = 1767225600;

class FakeHttpCookieClock : public HttpCookieClock {
public:
    explicit FakeHttpCookieClock(uint64_t seconds) : seconds_(seconds) {}

    uint64_t nowSeconds() override { return seconds_.load(); }
    void set(uint64_t seconds) { seconds_.store(seconds); }
    void advance(uint64_t seconds) { seconds_.fetch_add(seconds); }

private:
    std::atomic<uint64_t> seconds_;  // seconds since 1970
};

}  // namespace comm::http
