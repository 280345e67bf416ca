#include "qdrt/threads/QDThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace {

TEST(QDThread, CurrentThreadHandleAndId) {
    pthread_t handle{};
    QDResult result = QDThread::getCurrentThreadHandle(&handle);
    EXPECT_EQ(result.getCode(), QDError::eNoError);
    EXPECT_TRUE(QDThread::equal(handle, pthread_self()));
    EXPECT_FALSE(QDThread::notEqual(handle, pthread_self()));
    EXPECT_EQ(QDThread::getThreadId(handle), static_cast<uint64_t>(gettid()));
}

TEST(QDThreadConcurrency, HandlesOfDifferentThreadsDiffer) {
    pthread_t mine = pthread_self();
    pthread_t other{};
    uint64_t otherId = 0;
    std::thread thread([&] {
        (void)QDThread::getCurrentThreadHandle(&other);
        otherId = QDThread::getThreadId(other);
    });
    thread.join();
    EXPECT_TRUE(QDThread::notEqual(mine, other));
    EXPECT_FALSE(QDThread::equal(mine, other));
    EXPECT_NE(otherId, QDThread::getThreadId(mine));
}

}  // namespace
