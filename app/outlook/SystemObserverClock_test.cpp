// The system clocks of the observer: dates from the wall clock, and waits that end at once for a deadline
// already passed or a wake-up already given, without waiting for time to pass.
#include "app/outlook/SystemObserverClock.h"

#include <gtest/gtest.h>

namespace app::outlook {
namespace {

TEST(SystemObserverClockTest, DatesAndUptime) {
    SystemObserverClock clock;
    const auto before = std::chrono::system_clock::now();
    const user::Date now = clock.now();
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count() - 1,
              now.time_since_epoch().count());
    const ObserverClock::Uptime first = clock.uptime();
    EXPECT_LE(first, clock.uptime());
}

TEST(SystemObserverClockTest, WaitsEndForAPassedDeadlineOrWhenWoken) {
    SystemObserverClock clock;
    EXPECT_FALSE(clock.waitUntil(clock.uptime(), [] { return false; }));
    EXPECT_FALSE(clock.waitUntil(ObserverClock::Uptime(0), [] { return false; }));
    EXPECT_TRUE(clock.waitUntil(clock.uptime() + std::chrono::hours(1), [] { return true; }));
}

}  // namespace
}  // namespace app::outlook
