/*
 * Cross-thread checks of QDMutex and QDMutexLock: since the mutex is recursive, whether it is free
 * can only be seen from another thread, so each probe runs on a short-lived thread that is joined
 * before its answer is read.
 */
#include "qdrt/threads/QDMutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "qdrt/threads/QDMutexLock.h"

namespace {

QDResultCode tryLockFromAnotherThread(QDMutex& mutex) {
    QDResultCode answer = 0;
    std::thread other([&] {
        answer = mutex.tryLock();
        // A successful probe unlocks at once, so it never leaves the mutex held against the test's
        // own thread.
        if (answer == QDStatus::eYes) {
            EXPECT_EQ(mutex.unlock(), QDError::eNoError);
        }
    });
    other.join();
    return answer;
}

QDResultCode ownedInAnotherThread(QDMutex& mutex) {
    QDResultCode answer = 0;
    std::thread other([&] { answer = mutex.isOwnedByCurrentThread(); });
    other.join();
    return answer;
}

TEST(QDMutexLockConcurrency, CountsItsHolds) {
    QDMutex mutex("counted");
    {
        QDMutexLock lock(mutex);
        EXPECT_EQ(lock.lock(), QDError::eNoError);
        EXPECT_EQ(lock.unlock(), QDError::eNoError);
        EXPECT_EQ(lock.unlock(), QDError::eNoError);
        // Nothing held any more.
        EXPECT_EQ(lock.unlock(), QDError::eSomeError);
        EXPECT_EQ(tryLockFromAnotherThread(mutex), QDStatus::eYes);
        EXPECT_EQ(lock.lock(), QDError::eNoError);
        EXPECT_EQ(tryLockFromAnotherThread(mutex), QDStatus::eNo);
    }
    // The destructor gave the last hold back.
    EXPECT_EQ(tryLockFromAnotherThread(mutex), QDStatus::eYes);
}

TEST(QDMutexConcurrency, HeldTwiceNeedsTwoUnlocksBeforeAnotherThreadGetsIt) {
    QDMutex mutex("recursive");
    ASSERT_EQ(mutex.lock(), QDError::eNoError);
    ASSERT_EQ(mutex.tryLock(), QDStatus::eYes);
    EXPECT_EQ(tryLockFromAnotherThread(mutex), QDStatus::eNo);
    // The other thread never locked it, so owner_ does not name it while this thread holds the
    // mutex.
    EXPECT_EQ(ownedInAnotherThread(mutex), QDStatus::eNo);
    EXPECT_EQ(mutex.unlock(), QDError::eNoError);
    EXPECT_EQ(tryLockFromAnotherThread(mutex), QDStatus::eNo);
    EXPECT_EQ(mutex.unlock(), QDError::eNoError);
    EXPECT_EQ(tryLockFromAnotherThread(mutex), QDStatus::eYes);
}

}  // namespace
