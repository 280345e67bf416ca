#include "qdrt/threads/QDEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "qdrt/threads/testing/QDEventTestPeer.h"
#include "qdrt/threads/testing/QDThreadTesting.h"

namespace {

constexpr uint32_t kAutoReset = 0;
constexpr uint32_t kRegistered = 1;

// A wait by name holds the event it found: its destruction ends the wait, and waits until the wait has
// left the event's memory.
TEST(QDEventNamedConcurrency, DestroyEndsAWaitByNameInProgress) {
    const QDString name("QDEventConcurrencyTest.destroyed while waited for");
    auto event = std::make_unique<QDEvent>(name.c_str(), kAutoReset, kRegistered);
    QDResult waited;
    std::thread waiter([&] { waited = QDEvent::waitNamed(name, QDSync::kWaitForever); });
    qdWaitUntil([&] { return QDEventTestPeer::state(*event).waiterCount == 1; });
    event.reset();
    waiter.join();
    EXPECT_EQ(waited.getCode(), QDError::eSomeError) << waited.getText();
    EXPECT_EQ(QDEvent::waitNamed(name, 0).getCode(), QDError::eSomeError);
}

// Whichever comes first, the look-up or the destruction, the wait ends with 2001 and never touches a
// freed event (the sanitizers watch the memory).
TEST(QDEventNamedConcurrency, DestroyRacingWaitsByName) {
    constexpr int kRounds = 200;
    const QDString name("QDEventConcurrencyTest.destroy racing the wait");
    for (int round = 0; round < kRounds; ++round) {
        auto event = std::make_unique<QDEvent>(name.c_str(), kAutoReset, kRegistered);
        QDResultCode waited = QDError::eNoError;
        std::thread waiter([&] { waited = QDEvent::waitNamed(name, QDSync::kWaitForever).getCode(); });
        event.reset();
        waiter.join();
        ASSERT_EQ(waited, QDError::eSomeError) << "round " << round;
    }
}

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
