/*
 * Tests the deadline arithmetic for time-outs around the one-second carry and near the uint32
 * limit, and that a wait without a signal times out with the mutex held again.
 */
#include "qdrt/threads/QDCondition.h"

#include <gtest/gtest.h>

#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDMutexLock.h"

namespace {

int64_t nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

TEST(QDCondition, DeadlineLiesTheTimeOutAheadOnTheMonotonicClock) {
    for (uint32_t timeoutMs : {0u, 1u, 999u, 1000u, 1999u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(timeoutMs);
        timespec before;
        clock_gettime(CLOCK_MONOTONIC, &before);
        timespec deadline;
        QDCondition::makeDeadline(timeoutMs, &deadline);
        timespec after;
        clock_gettime(CLOCK_MONOTONIC, &after);
        EXPECT_GE(deadline.tv_nsec, 0);
        EXPECT_LT(deadline.tv_nsec, 1000000000);
        const int64_t timeoutNs = static_cast<int64_t>(timeoutMs) * 1000000;
        // makeDeadline reads the clock between before and after, so the deadline lies between
        // those two readings shifted by the time-out.
        EXPECT_GE(nanoseconds(deadline), nanoseconds(before) + timeoutNs);
        EXPECT_LE(nanoseconds(deadline), nanoseconds(after) + timeoutNs);
    }
}

TEST(QDCondition, WaitWithoutSignalTimesOutHoldingTheMutexAgain) {
    QDCondition condition;
    QDMutex mutex("condition mutex");
    QDMutexLock lock(mutex);
    // A time-out of 0 gives a deadline that has already passed, so the wait answers eTimeout
    // instead of blocking.
    EXPECT_EQ(condition.wait(mutex, 0).getCode(), QDError::eTimeout);
    EXPECT_EQ(condition.wait(mutex, 5).getCode(), QDError::eTimeout);
    EXPECT_EQ(mutex.isOwnedByCurrentThread(), QDStatus::eYes);
}

}  // namespace
