/*
 * Tests QDDeadline's three kinds, the wrap-around of its 32-bit arithmetic, the cap, reset and
 * copying. Most tests hand the deadline a FakeClock set by hand, so each remaining time is exact.
 * The tests on the uptime clock can only bound it, since that clock may tick between construction
 * and the question.
 */
#include "qdrt/time/QDDeadline.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A clock the test moves by hand; counts how often it is read.
class FakeClock : public IDeadlineTimeProvider {
public:
    explicit FakeClock(uint32_t start) : time(start) {}

    uint32_t now() override {
        ++reads;
        return time;
    }

    uint32_t time;
    int reads = 0;
};

TEST(QDDeadline, ImmediateHasPassedAndNothingLeft) {
    for (const QDDeadline& deadline : {QDDeadline(), QDDeadline(0)}) {
        EXPECT_TRUE(deadline.isExpired());
        EXPECT_EQ(deadline.getRemaining(), 0u);
        EXPECT_EQ(deadline.getRemaining(1000), 0u);
    }
}

TEST(QDDeadline, NegativeTimeoutNeverPasses) {
    const uint32_t waitForEver = 0xFFFFFFFF;
    // Both casts yield negative int32_t values, -1 and the most negative one, which the
    // constructor takes as infinite like -1 itself.
    for (const int32_t timeout : {-1, static_cast<int32_t>(waitForEver), static_cast<int32_t>(0x80000000u)}) {
        SCOPED_TRACE(timeout);
        const QDDeadline deadline(timeout);
        EXPECT_FALSE(deadline.isExpired());
        EXPECT_EQ(deadline.getRemaining(), 0xFFFFFFFFu);
        EXPECT_EQ(deadline.getRemaining(1000), 1000u);
    }
}

TEST(QDDeadline, FiniteOnTheUptimeClockHasAtMostItsTimeoutLeft) {
    const QDDeadline deadline(5000);
    EXPECT_LE(deadline.getRemaining(), 5000u);
    EXPECT_EQ(deadline.getRemaining(1000), 1000u);
}

TEST(QDDeadline, FinitePassesWhenLessThanOneMillisecondIsLeft) {
    // Expiry is 1000 + 5 = 1005: at 1004 one ms is left, at 1005 none, and past it the answer
    // stays 0 rather than wrapping to a huge value.
    auto clock = std::make_shared<FakeClock>(1000);
    const QDDeadline deadline(5, clock);
    EXPECT_FALSE(deadline.isExpired());
    EXPECT_EQ(deadline.getRemaining(), 5u);
    clock->time = 1004;
    EXPECT_FALSE(deadline.isExpired());
    EXPECT_EQ(deadline.getRemaining(), 1u);
    clock->time = 1005;
    EXPECT_TRUE(deadline.isExpired());
    EXPECT_EQ(deadline.getRemaining(), 0u);
    clock->time = 2000;
    EXPECT_TRUE(deadline.isExpired());
    EXPECT_EQ(deadline.getRemaining(), 0u);
    EXPECT_EQ(deadline.getFiniteRemaining(), 0u);
}

TEST(QDDeadline, FiniteStaysRightAcrossTheWrapOfTheClock) {
    // Starting at 0xFFFFFFF0, expiry is 0xFFFFFFF0 + 32, which wraps to 16; at 0xFFFFFFFF the
    // wrapped difference 16 - 0xFFFFFFFF is 17, and at 15 it is 1.
    auto clock = std::make_shared<FakeClock>(0xFFFFFFFFu - 15);
    const QDDeadline deadline(32, clock);
    EXPECT_EQ(deadline.getRemaining(), 32u);
    clock->time = 0xFFFFFFFFu;
    EXPECT_EQ(deadline.getRemaining(), 17u);
    clock->time = 15;
    EXPECT_FALSE(deadline.isExpired());
    EXPECT_EQ(deadline.getRemaining(), 1u);
    clock->time = 16;
    EXPECT_TRUE(deadline.isExpired());
}

TEST(QDDeadline, LongestFiniteTimeoutIsStillAhead) {
    // 0x90000000 + 0x7FFFFFFF wraps to 0x0FFFFFFF, below the clock reading, yet the difference is
    // 0x7FFFFFFF, the largest still read as ahead.
    auto clock = std::make_shared<FakeClock>(0x90000000u);
    const QDDeadline deadline(0x7FFFFFFF, clock);
    EXPECT_FALSE(deadline.isExpired());
    EXPECT_EQ(deadline.getRemaining(), 0x7FFFFFFFu);
}

TEST(QDDeadline, CapLimitsOnlyWhatIsLeft) {
    auto clock = std::make_shared<FakeClock>(0);
    const QDDeadline deadline(5000, clock);
    EXPECT_EQ(deadline.getRemaining(1000), 1000u);
    EXPECT_EQ(deadline.getRemaining(9000), 5000u);
    // At 6000 the deadline passed 1000 ms ago, so the answer is 0 whatever the cap.
    clock->time = 6000;
    EXPECT_EQ(deadline.getRemaining(1000), 0u);
}

TEST(QDDeadline, ResetUsesTheDeadlinesOwnClock) {
    auto clock = std::make_shared<FakeClock>(500);
    QDDeadline deadline(clock);
    EXPECT_TRUE(deadline.isExpired());
    deadline.reset(100);
    EXPECT_EQ(deadline.getRemaining(), 100u);
    deadline.reset(-1);
    EXPECT_EQ(deadline.getRemaining(), 0xFFFFFFFFu);
    deadline.reset(0);
    EXPECT_TRUE(deadline.isExpired());
}

TEST(QDDeadline, CopiesShareTheClock) {
    auto clock = std::make_shared<FakeClock>(0);
    const QDDeadline original(10, clock);
    QDDeadline copy;
    // Copy assignment carries the original's clock, so both deadlines read the moved FakeClock.
    copy = original;
    clock->time = 4;
    EXPECT_EQ(copy.getRemaining(), 6u);
    EXPECT_EQ(original.getRemaining(), 6u);
}

// Infinite and immediate deadlines never read the clock, not even when built; a finite one reads
// it once when built and once for each of the four questions, giving 5.
TEST(QDDeadline, ClockIsReadOncePerQuestionAndOnlyWhenFinite) {
    auto clock = std::make_shared<FakeClock>(0);
    const QDDeadline infinite(-1, clock);
    const QDDeadline immediate(0, clock);
    infinite.isExpired();
    infinite.getRemaining();
    immediate.getRemaining(5);
    EXPECT_EQ(clock->reads, 0);

    const QDDeadline finite(10, clock);
    EXPECT_EQ(clock->reads, 1);
    finite.isExpired();
    finite.getRemaining();
    finite.getRemaining(5);
    finite.getFiniteRemaining();
    EXPECT_EQ(clock->reads, 5);
}

TEST(QDDeadline, EmptyProviderMeansTheUptimeClock) {
    const QDDeadline deadline(1000, nullptr);
    EXPECT_FALSE(deadline.isExpired());
    EXPECT_LE(deadline.getRemaining(), 1000u);
}

}  // namespace
