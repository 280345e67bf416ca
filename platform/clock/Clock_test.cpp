/*
 * Checks both clock readings against the system. Uptime must be nonzero and must not decrease over
 * a thousand reads. The wall clock must fall between two gettimeofday readings taken around it.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>
#include <sys/time.h>

namespace {

TEST(PlatformClock, UptimeNeverGoesBack) {
    uint64_t previous = platform::clock::uptimeMicroseconds();
    EXPECT_GT(previous, 0u);
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = platform::clock::uptimeMicroseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(PlatformClock, WallClockIsTheTimeOfDay) {
    timeval before{};
    timeval after{};
    gettimeofday(&before, nullptr);
    const uint64_t wall = platform::clock::wallClockMicroseconds();
    gettimeofday(&after, nullptr);
    // Compared in whole seconds, so the two clocks' different resolutions cannot break the bounds.
    EXPECT_GE(wall / 1000000, static_cast<uint64_t>(before.tv_sec));
    EXPECT_LE(wall / 1000000, static_cast<uint64_t>(after.tv_sec));
}

}  // namespace
