/*
 * Checks that a signal sent from another thread while it holds the mutex wakes the waiter, and
 * that wait leaves the waiter recorded as owner.
 */
#include "qdrt/threads/QDCondition.h"

#include <gtest/gtest.h>

#include <thread>

#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDMutexLock.h"

namespace {

TEST(QDConditionConcurrency, SignalWakesTheWaiter) {
    QDCondition condition;
    QDMutex mutex("condition mutex");
    bool ready = false;
    std::thread signaller([&] {
        QDMutexLock lock(mutex);
        ready = true;
        EXPECT_EQ(condition.signal().getCode(), QDError::eNoError);
    });
    {
        QDMutexLock lock(mutex);
        // Looping on ready covers a signal sent before the wait begins, and a spurious wake-up.
        while (!ready) {
            ASSERT_EQ(condition.wait(mutex, QDSync::kWaitForever).getCode(), QDError::eNoError);
        }
        // Another thread held the mutex meanwhile; the owner is the waiter again.
        EXPECT_EQ(mutex.isOwnedByCurrentThread(), QDStatus::eYes);
    }
    signaller.join();
}

}  // namespace
