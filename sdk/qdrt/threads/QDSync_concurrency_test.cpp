#include "qdrt/threads/QDSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/testing/QDSyncTestPeer.h"
#include "qdrt/threads/testing/QDThreadTesting.h"

namespace {

constexpr uint32_t kSyncAutoReset = 0;

TEST(QDSyncConcurrency, WaitForAnyWakesOnASetAndOnAnUnlock) {
    QDEvent event("woken", kSyncAutoReset, 0);
    QDMutex mutex("woken");
    ASSERT_EQ(mutex.lock(), QDError::eNoError);
    QDSync* objects[] = {&event, &mutex};
    uint32_t index = 0xFFFFFFFF;

    std::thread byEvent([&] {
        EXPECT_EQ(QDSync::waitMultiple(objects, 2, QDSync::kWaitForever, false, &index).getCode(),
                  QDError::eNoError);
    });
    qdWaitUntil([&] { return QDSyncTestPeer::waiterCount(mutex) == 1; });
    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    byEvent.join();
    EXPECT_EQ(index, 0u);

    std::thread byUnlock([&] {
        EXPECT_EQ(QDSync::waitMultiple(objects, 2, QDSync::kWaitForever, false, &index).getCode(),
                  QDError::eNoError);
        EXPECT_EQ(mutex.isOwnedByCurrentThread(), QDStatus::eYes);
        EXPECT_EQ(mutex.unlock(), QDError::eNoError);
    });
    qdWaitUntil([&] { return QDSyncTestPeer::waiterCount(mutex) == 1; });
    ASSERT_EQ(mutex.unlock(), QDError::eNoError);
    byUnlock.join();
    EXPECT_EQ(index, 1u);
}

TEST(QDSyncConcurrency, WaitForAllHoldsNothingWhileItWaits) {
    QDMutex free("free");
    QDMutex held("held");
    ASSERT_EQ(held.lock(), QDError::eNoError);
    QDSync* objects[] = {&free, &held};
    std::thread waiter([&] {
        uint32_t index = 0xFFFFFFFF;
        EXPECT_EQ(QDSync::waitMultiple(objects, 2, QDSync::kWaitForever, true, &index).getCode(),
                  QDError::eNoError);
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(free.isOwnedByCurrentThread(), QDStatus::eYes);
        EXPECT_EQ(held.isOwnedByCurrentThread(), QDStatus::eYes);
        EXPECT_EQ(free.unlock(), QDError::eNoError);
        EXPECT_EQ(held.unlock(), QDError::eNoError);
    });
    qdWaitUntil([&] { return QDSyncTestPeer::waiterCount(held) == 1; });
    // The waiter keeps nothing while it waits: the free mutex can be had.
    ASSERT_EQ(free.lock(), QDError::eNoError);
    ASSERT_EQ(held.unlock(), QDError::eNoError);
    // Now the waiter waits for the one taken here.
    qdWaitUntil([&] { return QDSyncTestPeer::waiterCount(free) == 1; });
    ASSERT_EQ(free.unlock(), QDError::eNoError);
    waiter.join();
}

TEST(QDSyncConcurrency, WaitForAllTimesOutAtTheDeadlineFixedAtItsStart) {
    QDEvent signalled("signalled", kSyncAutoReset, 0);
    QDEvent never("never", kSyncAutoReset, 0);
    ASSERT_EQ(signalled.set().getCode(), QDError::eNoError);
    QDSync* objects[] = {&signalled, &never};
    constexpr uint32_t kTimeoutMs = 30;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(QDSync::waitMultiple(objects, 2, kTimeoutMs, true, nullptr).getCode(), QDError::eTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kTimeoutMs));
    // The signal taken by each pass was given back.
    EXPECT_EQ(signalled.test().getCode(), QDStatus::eYes);
}

// An object whose tryAcquire holds its caller until the test lets it answer eNo.
class GateSync : public QDSync {
public:
    QDResult tryAcquire() override {
        EXPECT_EQ(entered.set().getCode(), QDError::eNoError);
        EXPECT_EQ(open.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
        return QDStatus::eNo;
    }
    QDResult release() override { return QDStatus::eYes; }

    QDEvent entered{"entered", QDEvent::kManualReset, 0};
    QDEvent open{"open", QDEvent::kManualReset, 0};
};

TEST(QDSyncConcurrency, SignalGivenBackByAWaitForAllWakesAWaitForAny) {
    QDEvent shared("shared", kSyncAutoReset, 0);
    ASSERT_EQ(shared.set().getCode(), QDError::eNoError);
    GateSync gate;
    // The wait for all takes the signal and is held at the gate.
    QDSync* both[] = {&shared, &gate};
    std::thread allWaiter(
        [&] { EXPECT_EQ(QDSync::waitMultiple(both, 2, 0, true, nullptr).getCode(), QDError::eTimeout); });
    ASSERT_EQ(gate.entered.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);

    // The wait for any finds the event taken and sleeps.
    QDSync* one[] = {&shared};
    std::thread anyWaiter([&] {
        uint32_t index = 0xFFFFFFFF;
        EXPECT_EQ(QDSync::waitMultiple(one, 1, QDSync::kWaitForever, false, &index).getCode(),
                  QDError::eNoError);
        EXPECT_EQ(index, 0u);
    });
    qdWaitUntil([&] { return QDSyncTestPeer::waiterCount(shared) == 1; });

    // The wait for all gives the signal back, which must wake the wait for any.
    ASSERT_EQ(gate.open.set().getCode(), QDError::eNoError);
    allWaiter.join();
    anyWaiter.join();
    EXPECT_EQ(shared.test().getCode(), QDStatus::eNo);
}

// Signallers, event waits and multi-object waits on the same objects, registered in every
// order: signallers take a waiter-list lock and the event's lock before each waiter's lock, and
// multi-object waiters test events under nothing of their own. Built with the locks the other way
// round, this deadlocks within a few hundred rounds.
TEST(QDSyncConcurrency, StressSignallersEventWaitsAndMultiObjectWaitsNeverDeadlock) {
    constexpr int kEvents = 4;
    constexpr int kRounds = 1500;
    std::vector<std::unique_ptr<QDEvent>> events;
    for (int i = 0; i < kEvents; ++i) {
        events.push_back(
            std::make_unique<QDEvent>("stress", i % 2 == 0 ? kSyncAutoReset : QDEvent::kManualReset, 0));
    }
    QDMutex mutex("stress");
    std::atomic<bool> done{false};
    std::atomic<int> wakeups{0};

    std::vector<std::thread> threads;
    // Multi-object waiters over every event and the mutex, each in its own order, for any or all.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<QDSync*> objects;
            for (int i = 0; i < kEvents; ++i) {
                objects.push_back(events[(i + t) % kEvents].get());
            }
            objects.push_back(&mutex);
            std::mt19937 random(t);
            while (!done.load()) {
                uint32_t index = 0;
                const bool waitAll = random() % 4 == 0;
                const int32_t count = waitAll ? 2 : static_cast<int32_t>(objects.size());
                QDResult waited = QDSync::waitMultiple(objects.data(), count, 2, waitAll, &index);
                if (waited.getCode() == QDError::eNoError) {
                    ++wakeups;
                    // Events are consumed; the mutex, when taken, is held and goes back.
                    if (mutex.isOwnedByCurrentThread() == QDStatus::eYes) {
                        EXPECT_EQ(mutex.unlock(), QDError::eNoError);
                    }
                } else {
                    EXPECT_EQ(waited.getCode(), QDError::eTimeout);
                }
            }
        });
    }
    // Plain event waits, whose waiters lock with the event's own lock.
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            while (!done.load()) {
                QDEvent& event = *events[t % kEvents];
                QDResult waited = event.wait(1);
                EXPECT_TRUE(waited.getCode() == QDError::eNoError || waited.getCode() == QDError::eTimeout);
            }
        });
    }
    // Signallers: set, release, reset and lock the objects in different orders.
    std::vector<std::thread> signallers;
    for (int t = 0; t < 3; ++t) {
        signallers.emplace_back([&, t] {
            std::mt19937 random(100 + t);
            for (int round = 0; round < kRounds; ++round) {
                QDEvent& event = *events[random() % kEvents];
                switch (random() % 4) {
                    case 0:
                        EXPECT_EQ(event.set().getCode(), QDError::eNoError);
                        break;
                    case 1:
                        (void)event.release();
                        break;
                    case 2:
                        (void)event.reset();
                        break;
                    default:
                        if (mutex.tryLock() == QDStatus::eYes) {
                            EXPECT_EQ(mutex.unlock(), QDError::eNoError);
                        }
                        break;
                }
            }
        });
    }
    for (std::thread& signaller : signallers) {
        signaller.join();
    }
    // The waiters may have started only after the signallers ended; the mutex is free now, so a wait
    // for any soon takes it.
    qdWaitUntil([&] { return wakeups.load() > 0; });
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_GT(wakeups.load(), 0);
}

}  // namespace
