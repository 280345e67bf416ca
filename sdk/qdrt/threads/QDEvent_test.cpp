/*
 * Single-threaded checks of QDEvent's answers: zero time-outs, how signals of both reset kinds are
 * kept and consumed, the refused reset, release after tryAcquire, and the events table's rules on
 * names. Each test makes its own events, and registered names differ per test, so the process-wide
 * table never carries one test's event into another.
 */
#include "qdrt/threads/QDEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr uint32_t kAutoReset = 0;

// rfind from position 0 only considers a match starting at index 0, so it answers 0 exactly when
// text begins with prefix.
bool startsWith(const char* text, const char* prefix) {
    return std::string(text).rfind(prefix, 0) == 0;
}

TEST(QDEvent, WaitZeroOnlyLooks) {
    QDEvent event("look", kAutoReset, 0);
    QDResult waited = event.wait(0);
    EXPECT_EQ(waited.getCode(), QDError::eTimeout);
    // Only the start of the text is compared; whatever follows the location prefix is not checked.
    EXPECT_TRUE(startsWith(waited.getText(), "Error returned at , qdevent.cpp:")) << waited.getText();

    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    EXPECT_EQ(event.wait(0).getCode(), QDError::eNoError);
    // The auto-reset event consumed its signal.
    EXPECT_EQ(event.test().getCode(), QDStatus::eNo);
}

TEST(QDEvent, TwoSetsWithNobodyWaitingLeaveOneSignal) {
    QDEvent event("twice", kAutoReset, 0);
    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    // The first wait consumes the only signal, so the zero wait after it times out; a count of two
    // would have let it pass.
    EXPECT_EQ(event.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    EXPECT_EQ(event.wait(0).getCode(), QDError::eTimeout);
}

TEST(QDEvent, ManualResetStaysSignalledUntilReset) {
    QDEvent event("manual", QDEvent::kManualReset, 0);
    EXPECT_EQ(event.test().getCode(), QDStatus::eNo);
    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    EXPECT_EQ(event.test().getCode(), QDStatus::eYes);
    EXPECT_EQ(event.wait(0).getCode(), QDError::eNoError);
    EXPECT_EQ(event.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    EXPECT_EQ(event.reset().getCode(), QDError::eNoError);
    EXPECT_EQ(event.test().getCode(), QDStatus::eNo);
    // After the reset above, the eNo that follows shows that release did not signal a manual-reset
    // event.
    EXPECT_EQ(event.release().getCode(), QDStatus::eYes);
    EXPECT_EQ(event.test().getCode(), QDStatus::eNo);
}

TEST(QDEvent, ResetOfAnAutoResetEventIsRefused) {
    QDEvent event("auto", kAutoReset, 0);
    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    QDResult reset = event.reset();
    EXPECT_EQ(reset.getCode(), QDError::eBadStatus);
    EXPECT_TRUE(startsWith(reset.getText(), "this QDEvent is auto-reset at , qdevent.cpp:"))
        << reset.getText();
    // Nothing changed.
    EXPECT_EQ(event.test().getCode(), QDStatus::eYes);
}

TEST(QDEvent, ReleaseGivesBackATakenSignal) {
    QDEvent event("given back", kAutoReset, 0);
    ASSERT_EQ(event.set().getCode(), QDError::eNoError);
    // tryAcquire takes the single signal here, as a wait for all would.
    ASSERT_EQ(event.tryAcquire().getCode(), QDStatus::eYes);
    EXPECT_EQ(event.test().getCode(), QDStatus::eNo);
    EXPECT_EQ(event.release().getCode(), QDStatus::eYes);
    // The signal given back is a single one: this test consumes it and the next finds none.
    EXPECT_EQ(event.test().getCode(), QDStatus::eYes);
    EXPECT_EQ(event.test().getCode(), QDStatus::eNo);
}

TEST(QDEvent, RegisteredNamesAreUniqueAndFreedWithTheirEvent) {
    const QDString name("QDEventTest.registered");
    auto first = std::make_unique<QDEvent>(name.c_str(), QDEvent::kManualReset, 1);
    EXPECT_EQ(first->getResult().getCode(), QDError::eNoError);
    // Same name while the first event lives: construction reports eExists instead of failing, and
    // the event stays usable on its own.
    QDEvent second(name.c_str(), QDEvent::kManualReset, 1);
    EXPECT_EQ(second.getResult().getCode(), QDError::eExists);

    // The name reaches the first event only; the second works on its own.
    EXPECT_EQ(QDEvent::setNamed(name).getCode(), QDError::eNoError);
    EXPECT_EQ(first->test().getCode(), QDStatus::eYes);
    EXPECT_EQ(second.test().getCode(), QDStatus::eNo);
    EXPECT_EQ(second.set().getCode(), QDError::eNoError);
    EXPECT_EQ(second.wait(0).getCode(), QDError::eNoError);
    // testNamed on a manual-reset event leaves it signalled, so the zero-time waitNamed after it
    // still succeeds.
    EXPECT_EQ(QDEvent::testNamed(name).getCode(), QDStatus::eYes);
    EXPECT_EQ(QDEvent::waitNamed(name, 0).getCode(), QDError::eNoError);
    EXPECT_EQ(QDEvent::resetNamed(name).getCode(), QDError::eNoError);
    EXPECT_EQ(QDEvent::testNamed(name).getCode(), QDStatus::eNo);

    // Destroying the first event takes its name out of the table, so the third event can register
    // it.
    first.reset();
    QDEvent third(name.c_str(), QDEvent::kManualReset, 1);
    EXPECT_EQ(third.getResult().getCode(), QDError::eNoError);
}

TEST(QDEvent, UnknownNamesAreRefused) {
    const QDString name("QDEventTest.unknown");
    EXPECT_EQ(QDEvent::testNamed(name).getCode(), QDError::eNotFound);
    EXPECT_EQ(QDEvent::setNamed(name).getCode(), QDError::eSomeError);
    EXPECT_EQ(QDEvent::resetNamed(name).getCode(), QDError::eSomeError);
    EXPECT_EQ(QDEvent::waitNamed(name, 0).getCode(), QDError::eSomeError);
    // Unregistered events, and empty names, stay out of the table.
    QDEvent unregistered(name.c_str(), QDEvent::kManualReset, 0);
    EXPECT_EQ(QDEvent::testNamed(name).getCode(), QDError::eNotFound);
    // A non-zero registerName with an empty name registers nothing and still counts as success.
    QDEvent empty("", QDEvent::kManualReset, 1);
    EXPECT_EQ(empty.getResult().getCode(), QDError::eNoError);
    EXPECT_EQ(QDEvent::testNamed(QDString("")).getCode(), QDError::eNotFound);
}

}  // namespace
