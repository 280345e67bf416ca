#include "qdrt/threads/QDMutex.h"

#include <gtest/gtest.h>

#include "qdrt/threads/QDThreadMutex.h"

namespace {

TEST(QDMutex, RecordsItsOwnerUntilAnyUnlock) {
    QDMutex mutex("owner");
    EXPECT_EQ(mutex.isOwnedByCurrentThread(), QDStatus::eNo);
    ASSERT_EQ(mutex.lock(), QDError::eNoError);
    ASSERT_EQ(mutex.lock(), QDError::eNoError);
    EXPECT_EQ(mutex.isOwnedByCurrentThread(), QDStatus::eYes);
    // The first of two unlocks already forgets the owner, although the mutex is still held.
    EXPECT_EQ(mutex.unlock(), QDError::eNoError);
    EXPECT_EQ(mutex.isOwnedByCurrentThread(), QDStatus::eNo);
    EXPECT_EQ(mutex.unlock(), QDError::eNoError);
}

TEST(QDMutex, TryAcquireAndReleaseAreTryLockAndUnlock) {
    QDMutex mutex(nullptr);
    EXPECT_EQ(mutex.getName().getLength(), 0u);
    EXPECT_EQ(mutex.tryAcquire().getCode(), QDStatus::eYes);
    EXPECT_EQ(mutex.release().getCode(), QDStatus::eYes);
    // Not held any more: the platform refuses the unlock.
    EXPECT_EQ(mutex.release().getCode(), QDError::eSomeError);
}

TEST(QDMutex, ThreadMutexHasTheDefaultName) {
    QDThreadMutex mutex;
    EXPECT_STREQ(mutex.getName().c_str(), "Thread Mutex");
}

}  // namespace
