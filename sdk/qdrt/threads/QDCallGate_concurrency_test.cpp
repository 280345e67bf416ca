#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "qdrt/threads/QDCallGate.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDSync.h"

namespace {

constexpr uint32_t kForever = QDSync::kWaitForever;

// A call that signals once it is inside, then stays until released.
class HeldCall {
public:
    explicit HeldCall(QDCallGate& gate)
        : thread_([this, &gate] {
              ASSERT_TRUE(gate.enter());
              ASSERT_EQ(inside_.set().getCode(), QDError::eNoError);
              ASSERT_EQ(release_.wait(kForever).getCode(), QDError::eNoError);
              gate.leave();
          }) {
        EXPECT_EQ(inside_.wait(kForever).getCode(), QDError::eNoError);
    }
    ~HeldCall() { thread_.join(); }
    void release() { ASSERT_EQ(release_.set().getCode(), QDError::eNoError); }

private:
    QDEvent inside_{"inside", QDEvent::kManualReset, 0};
    QDEvent release_{"release", QDEvent::kManualReset, 0};
    std::thread thread_;
};

// close returns only once the call under way on another thread has left; a later call is turned away.
TEST(QDCallGateConcurrency, CloseWaitsForACallOnAnotherThread) {
    QDCallGate gate;
    HeldCall call(gate);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        gate.close();
        closed = true;
    });
    // Once later calls are turned away the closer has looked at the call under way.
    while (gate.enter()) {
        gate.leave();
        std::this_thread::yield();
    }
    EXPECT_FALSE(closed.load());
    call.release();
    closer.join();
    EXPECT_TRUE(closed.load());
}

// A call nested in one under way on a thread a closer waits for begins, since it ends before close
// returns; once close has returned, no call begins.
TEST(QDCallGateConcurrency, ACallNestedInOneACloserWaitsForBegins) {
    QDCallGate gate;
    std::atomic<bool> inside{false};
    std::atomic<bool> shut{false};
    bool entered = false;
    bool nested = false;
    std::thread caller([&] {
        entered = gate.enter();
        // Said either way, so that a failure here ends the test rather than hanging it.
        inside = true;
        if (!entered) {
            return;
        }
        while (!shut.load()) {
            std::this_thread::yield();
        }
        nested = gate.enter();
        if (nested) {
            gate.leave();
        }
        gate.leave();
    });
    while (!inside.load()) {
        std::this_thread::yield();
    }
    std::thread closer([&] { gate.close(); });
    // Once later calls are turned away the closer waits for the caller.
    while (gate.enter()) {
        gate.leave();
        std::this_thread::yield();
    }
    shut = true;
    caller.join();
    closer.join();
    ASSERT_TRUE(entered);
    EXPECT_TRUE(nested);
    EXPECT_FALSE(gate.enter());
}

// Two threads, each inside a call through one gate, close each other's gate: neither waits for the
// other for ever. Without that rule this test never ends.
TEST(QDCallGateConcurrency, TwoThreadsClosingEachOthersGateFromInsideCallsBothGoOn) {
    for (int round = 0; round < 50; ++round) {
        QDCallGate first;
        QDCallGate second;
        QDEvent firstInside{"first inside", QDEvent::kManualReset, 0};
        QDEvent secondInside{"second inside", QDEvent::kManualReset, 0};
        const auto closeOther = [](QDCallGate& own, QDEvent& ownInside, QDEvent& otherInside,
                                   QDCallGate& other) {
            ASSERT_TRUE(own.enter());
            ASSERT_EQ(ownInside.set().getCode(), QDError::eNoError);
            ASSERT_EQ(otherInside.wait(kForever).getCode(), QDError::eNoError);
            other.close();
            own.leave();
        };
        std::thread one([&] { closeOther(first, firstInside, secondInside, second); });
        std::thread two([&] { closeOther(second, secondInside, firstInside, first); });
        one.join();
        two.join();
        EXPECT_FALSE(first.enter());
        EXPECT_FALSE(second.enter());
    }
}

}  // namespace
