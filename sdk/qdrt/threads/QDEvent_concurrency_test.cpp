#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "qdrt/threads/QDEvent.h"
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

}  // namespace
