// An IAuthClock that stands still until the test moves it; the two clocks move apart when asked.
// For test programs only.
#pragma once

#include <atomic>
#include <cstdint>

#include "comm/oauth/config/IAuthClock.h"

namespace comm::http::auth::testing {

class FakeAuthClock : public IAuthClock {
public:
    static constexpr uint64_t kStartWall = 1700000000000ULL;
    static constexpr uint64_t kStartUptime = 5000000ULL;

    uint64_t wallMilliseconds() override { return wall_; }
    uint64_t uptimeMilliseconds() override { return uptime_; }

    // Time passes: both clocks move on.
    void advance(uint64_t milliseconds) {
        wall_ += milliseconds;
        uptime_ += milliseconds;
    }
    // Someone sets the system time: only the wall clock moves.
    void setWall(uint64_t wall) { wall_ = wall; }

private:
    std::atomic<uint64_t> wall_{kStartWall};
    std::atomic<uint64_t> uptime_{kStartUptime};
};

}  // namespace comm::http::auth::testing
