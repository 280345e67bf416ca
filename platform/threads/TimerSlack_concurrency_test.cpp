// A thread's timer slack is its own: setting it on one thread leaves the others' as they were.
#include "platform/threads/TimerSlack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform::threads {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(TimerSlackConcurrency, IsSetForTheCallingThreadOnly) {
    const nanoseconds mine = currentThreadTimerSlack();
    ASSERT_GT(mine.count(), 0);
    nanoseconds seen{0};
    int status = -1;
    std::thread other([&] {
        status = setCurrentThreadTimerSlack(seconds(6));
        seen = currentThreadTimerSlack();
    });
    other.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, seconds(6));
    EXPECT_EQ(currentThreadTimerSlack(), mine);
    EXPECT_EQ(setCurrentThreadTimerSlack(nanoseconds(0)), EINVAL);
    EXPECT_EQ(currentThreadTimerSlack(), mine);
}

}  // namespace
}  // namespace platform::threads
