#include "qdrt/threads/QDEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qdrt/threads/testing/QDEventTestPeer.h"
#include "qdrt/threads/testing/QDThreadTesting.h"

namespace {

constexpr uint32_t kAutoReset = 0;

TEST(QDEventConcurrency, OneSetReleasesExactlyOneOfTwoWaiters) {
    QDEvent event("one of two", kAutoReset, 0);
    std::atomic<int> released{0};
    auto waitOnce = [&] {
        EXPECT_EQ(event.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
        ++released;
    };
    std::thread first(waitOnce);
    std::thread second(waitOnce);
    qdWaitUntil([&] { return QDEventTestPeer::state(event).waiterCount == 2; });

    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    // The signal is owed to a waiting thread: a test cannot take it.
    EXPECT_EQ(event.test().getCode(), QDStatus::eNo);
    qdWaitUntil([&] { return QDEventTestPeer::state(event).waiterCount == 1; });
    // One thread has left, and the other cannot: the signal is spent.
    const QDEventTestPeer::State state = QDEventTestPeer::state(event);
    EXPECT_FALSE(state.signalled);
    EXPECT_EQ(state.releaseCount, 0);
    qdWaitUntil([&] { return released.load() == 1; });

    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    first.join();
    second.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(event.test().getCode(), QDStatus::eNo);
}

TEST(QDEventConcurrency, SetThenResetReleasesEveryThreadThatWasWaiting) {
    constexpr int kWaiters = 4;
    QDEvent event("set and reset", QDEvent::kManualReset, 0);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back(
            [&] { EXPECT_EQ(event.wait(QDSync::kWaitForever).getCode(), QDError::eNoError); });
    }
    qdWaitUntil([&] { return QDEventTestPeer::state(event).waiterCount == kWaiters; });
    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    ASSERT_EQ(event.reset().getCode(), QDError::eNoError);
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    // A thread that starts waiting after the reset waits.
    EXPECT_EQ(event.wait(0).getCode(), QDError::eTimeout);
}

TEST(QDEventConcurrency, NamedWaitIsReleasedByANamedSet) {
    const QDString name("QDEventTest.named wait");
    QDEvent event(name.c_str(), kAutoReset, 1);
    std::thread waiter(
        [&] { EXPECT_EQ(QDEvent::waitNamed(name, QDSync::kWaitForever).getCode(), QDError::eNoError); });
    qdWaitUntil([&] { return QDEventTestPeer::state(event).waiterCount == 1; });
    EXPECT_EQ(QDEvent::setNamed(name).getCode(), QDError::eNoError);
    waiter.join();
}

}  // namespace
