/*
 * Checks the calling thread's handle and id helpers, and the mapping between levels and priorities
 * in both directions.
 */
#include "qdrt/threads/QDThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "qdrt/threads/QDThreadPriority.h"

namespace {

TEST(QDThread, CurrentThreadHandleAndId) {
    pthread_t handle{};
    QDResult result = QDThread::getCurrentThreadHandle(&handle);
    EXPECT_EQ(result.getCode(), QDError::eNoError);
    EXPECT_TRUE(QDThread::equal(handle, pthread_self()));
    EXPECT_FALSE(QDThread::notEqual(handle, pthread_self()));
    // For the calling thread, getThreadId gives the kernel's thread id on Linux, the same number
    // that gettid returns.
    EXPECT_EQ(QDThread::getThreadId(handle), static_cast<uint64_t>(gettid()));
}

TEST(QDThread, PriorityLevelsSpanThePolicyRange) {
    struct Case {
        int32_t min;
        int32_t max;
        uint32_t level;
        int32_t priority;
    };
    const Case cases[] = {
        {1, 99, 0, 1}, {1, 99, 6, 99}, {1, 99, 3, 50}, {15, 47, 3, 31}, {15, 47, 1, 20}, {-20, 19, 6, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " level " << c.level);
        EXPECT_EQ(qdThreadPriorityOfLevel(c.min, c.max, c.level), c.priority);
        EXPECT_EQ(qdThreadLevelOfPriority(c.min, c.max, c.priority), static_cast<int64_t>(c.level));
    }
    // Outside the range, the level falls outside 0..6.
    EXPECT_LT(qdThreadLevelOfPriority(15, 47, 5), 0);
    EXPECT_GT(qdThreadLevelOfPriority(15, 47, 60), 6);
}

}  // namespace
