// A wake-up given from another thread ends the real clock's wait long before its deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/outlook/SystemObserverClock.h"

namespace app::outlook {
namespace {

TEST(SystemObserverClockConcurrency, WakeEndsAWaitOnAnotherThread) {
    SystemObserverClock clock;
    std::atomic<bool> cancelled{false};
    bool woken = false;
    // The deadline is a safety net: only the wake-up ends the wait in a passing run.
    std::thread waiter([&] {
        woken = clock.waitUntil(clock.uptime() + std::chrono::hours(1), [&] { return cancelled.load(); });
    });
    cancelled = true;
    clock.wake();
    waiter.join();
    EXPECT_TRUE(woken);
}

}  // namespace
}  // namespace app::outlook
