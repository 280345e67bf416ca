/*
 * Runs one typed test suite against the three time-out helpers, each wrapped in an owner class
 * that exposes the same arm and disarm and counts firings through Firings. Each test drives a fake
 * clock and a scheduler by hand, so a time-out can fire only in a pass that comes after its due
 * time is reached. The shared cases cover firing once, disarming before or during the due pass,
 * arming again to a later or earlier deadline, arming again from the handler, and an owner that is
 * destroyed or never held by a shared pointer. A few tests at the end cover members that only one
 * helper has.
 */
#include "sockets/jscheduler/JTimeoutHelperT.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jscheduler/JMinTimeoutHelperT.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JTimeoutHelperLightT.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JLambdaTask.h"
#include "sockets/jscheduler/testing/JTimeoutHelperTestPeer.h"

namespace sockets::jscheduler {
namespace {

// What a handler saw: how often it ran, and what it does when it runs.
struct Firings {
    int fired = 0;
    std::function<void()> onFired;

    // Counts first and then runs onFired, so a handler that reads fired already sees this firing
    // counted; HandlerMayArmAgain relies on this.
    void fire() {
        ++fired;
        if (onFired) {
            onFired();
        }
    }
};

// The three helpers behind one face: arm, disarm, and what the handler saw.
class TimerOwner : public JTimeoutHelperT<TimerOwner>,
                   public Firings,
                   public std::enable_shared_from_this<TimerOwner> {
public:
    void arm(JScheduler& scheduler, uint32_t ms) { startTimeout(&scheduler, ms); }
    // JTimeoutHelperT's cancel takes no scheduler, so the argument is ignored here, while
    // LightTimerOwner must pass it on.
    void disarm(JScheduler& /*scheduler*/) { cancelTimeout(); }

private:
    void _onTimeout() override { fire(); }
};

class MinTimerOwner : public JMinTimeoutHelperT<MinTimerOwner>,
                      public Firings,
                      public std::enable_shared_from_this<MinTimerOwner> {
public:
    void arm(JScheduler& scheduler, uint32_t ms) {
        // startMinTimeout takes no scheduler, so minScheduler_ must be set before it; without it
        // arming is a failed requirement (ArmingWithoutASchedulerIsAFailedRequirement).
        minScheduler_ = &scheduler;
        startMinTimeout(ms);
    }
    void disarm(JScheduler& /*scheduler*/) { cancelMinTimeout(); }

private:
    void _onMinTimeout() override { fire(); }
};

class LightTimerOwner : public JTimeoutHelperLightT<LightTimerOwner>,
                        public Firings,
                        public std::enable_shared_from_this<LightTimerOwner> {
public:
    void arm(JScheduler& scheduler, uint32_t ms) { startTimeout(&scheduler, ms); }
    void disarm(JScheduler& scheduler) { cancelTimeout(&scheduler); }

private:
    void _onTimeout() override { fire(); }
};

template <class Owner>
class JTimeoutHelpersTest : public ::testing::Test {
protected:
    // The capture takes the log output that failed requirements produce, for the whole test; if
    // attaching fails, the test stops.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    // The clock moves only here, so a test's elapsed time is exactly the sum of its passes; a task
    // due at or before the new time runs in this single pass.
    void pass(uint64_t advanceMs) {
        clock->advance(advanceMs);
        scheduler.runOnce(0);
    }

    QDLogCapture log;
    // Declared before scheduler because members are built in order, and scheduler{clock} needs the
    // clock to exist already.
    std::shared_ptr<JFakeSchedulerClock> clock = std::make_shared<JFakeSchedulerClock>();
    JScheduler scheduler{clock};
    // Made by make_shared so that weak_from_this works; arming an owner without it is a failed
    // requirement.
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

using HelperOwners = ::testing::Types<TimerOwner, MinTimerOwner, LightTimerOwner>;

struct HelperNames {
    template <class Owner>
    static std::string GetName(int /*index*/) {
        if (std::is_same_v<Owner, TimerOwner>) {
            return "JTimeoutHelperT";
        }
        if (std::is_same_v<Owner, MinTimerOwner>) {
            return "JMinTimeoutHelperT";
        }
        return "JTimeoutHelperLightT";
    }
};

TYPED_TEST_SUITE(JTimeoutHelpersTest, HelperOwners, HelperNames);

TYPED_TEST(JTimeoutHelpersTest, FiresOnceWhenDue) {
    // Armed at time 0 for 100 ms: not due at 99, fires at 100, and as a one-shot task it never
    // fires again.
    this->owner->arm(this->scheduler, 100);

    this->pass(99);
    EXPECT_EQ(this->owner->fired, 0);
    this->pass(1);
    EXPECT_EQ(this->owner->fired, 1);
    this->pass(1000);
    EXPECT_EQ(this->owner->fired, 1);
}

TYPED_TEST(JTimeoutHelpersTest, DisarmedInTheSamePassNeverFires) {
    this->owner->arm(this->scheduler, 100);
    this->owner->disarm(this->scheduler);

    this->pass(1000);

    EXPECT_EQ(this->owner->fired, 0);
}

// Both the lambda task and the time-out are due at 100. The lambda, queued first, runs first in
// that pass and disarms, so a task that is already due must stay silent.
TYPED_TEST(JTimeoutHelpersTest, DisarmedByAnEarlierTaskOfThePhaseInWhichItIsDue) {
    this->scheduler.scheduleTask(
        JLambdaTask::make([this](IScheduler*) { this->owner->disarm(this->scheduler); }), 100);
    this->owner->arm(this->scheduler, 100);

    this->pass(100);

    EXPECT_EQ(this->owner->fired, 0);
}

TYPED_TEST(JTimeoutHelpersTest, ArmedAgainAfterADisarmFiresOnlyForTheNewArming) {
    // fired accumulates across the rounds, so round r expects r-1 after the first 100 ms and r
    // after 200. The second round reuses the slot after a disarm and must still fire only for the
    // 200 ms arming.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        this->owner->arm(this->scheduler, 100);
        this->owner->disarm(this->scheduler);
        this->owner->arm(this->scheduler, 200);

        this->pass(100);
        EXPECT_EQ(this->owner->fired, round - 1);
        this->pass(100);
        EXPECT_EQ(this->owner->fired, round);
    }
}

TYPED_TEST(JTimeoutHelpersTest, ArmingAgainReplacesTheEarlierTimeout) {
    this->owner->arm(this->scheduler, 100);
    this->owner->arm(this->scheduler, 200);

    this->pass(100);
    EXPECT_EQ(this->owner->fired, 0);
    this->pass(100);
    EXPECT_EQ(this->owner->fired, 1);
}

// Traced: armed at 0 and due at 100; armed again at 60, due at 160; nothing at 100; armed again
// for 30 ms, due at 130; nothing at 129; it fires at 130, and never after that.
TYPED_TEST(JTimeoutHelpersTest, ReArmedTimeoutFiresOnlyAfterTheLastArming) {
    this->owner->arm(this->scheduler, 100);
    this->pass(60);
    this->owner->arm(this->scheduler, 100);  // later: due at 160

    this->pass(40);
    EXPECT_EQ(this->owner->fired, 0);
    this->owner->arm(this->scheduler, 30);  // earlier again: due at 130
    this->pass(29);
    EXPECT_EQ(this->owner->fired, 0);
    this->pass(1);
    EXPECT_EQ(this->owner->fired, 1);
    this->pass(1000);
    EXPECT_EQ(this->owner->fired, 1);
}

TYPED_TEST(JTimeoutHelpersTest, ReArmedThenDisarmedNeverFires) {
    this->owner->arm(this->scheduler, 100);
    this->pass(50);
    this->owner->arm(this->scheduler, 100);
    this->owner->disarm(this->scheduler);

    this->pass(1000);

    EXPECT_EQ(this->owner->fired, 0);
}

// The lambda, due at 100, runs first and arms the owner for 50 ms from 100, so the time-out moves
// to 150: nothing at 100 or 149, then it fires at 150.
TYPED_TEST(JTimeoutHelpersTest, ReArmedByAnEarlierTaskOfThePhaseInWhichItIsDue) {
    this->scheduler.scheduleTask(
        JLambdaTask::make([this](IScheduler*) { this->owner->arm(this->scheduler, 50); }), 100);
    this->owner->arm(this->scheduler, 100);

    this->pass(100);
    EXPECT_EQ(this->owner->fired, 0);
    this->pass(49);
    EXPECT_EQ(this->owner->fired, 0);
    this->pass(1);
    EXPECT_EQ(this->owner->fired, 1);
}

// The handler arms again while fired is below 3, so firings come at 50, 100 and 150; the third
// sees fired at 3 and stops, and the last two passes fire nothing.
TYPED_TEST(JTimeoutHelpersTest, HandlerMayArmAgain) {
    this->owner->onFired = [this] {
        if (this->owner->fired < 3) {
            this->owner->arm(this->scheduler, 50);
        }
    };
    this->owner->arm(this->scheduler, 50);

    for (int i = 0; i < 5; ++i) {
        this->pass(50);
    }

    EXPECT_EQ(this->owner->fired, 3);
}

// Dropping the only shared pointer destroys the owner while its task is still queued; the task
// holds the owner weakly, so the due pass calls nothing.
TYPED_TEST(JTimeoutHelpersTest, OwnerDestroyedBeforeItsTimeoutIsNotCalled) {
    this->owner->arm(this->scheduler, 100);
    const std::weak_ptr<TypeParam> gone = this->owner;

    this->owner.reset();
    this->pass(100);  // AddressSanitizer would report a call into the destroyed owner

    EXPECT_TRUE(gone.expired());
}

// A stack object has no shared owner, so weak_from_this is empty and the requirement throws; the
// pass after it finds nothing that calls the object.
TYPED_TEST(JTimeoutHelpersTest, ArmingAnOwnerNotHeldBySharedPointerIsAFailedRequirement) {
    TypeParam unshared;

    EXPECT_THROW(unshared.arm(this->scheduler, 100), QDRequireException);
    this->pass(1000);
    EXPECT_EQ(unshared.fired, 0);
}

class JTimeoutHelperTTest : public JTimeoutHelpersTest<TimerOwner> {};

TEST_F(JTimeoutHelperTTest, RemainingTimeFollowsTheDeadline) {
    // The peer gives the helper the fake clock, so getRemainingTime reads the same time the
    // scheduler uses.
    JTimeoutHelperTestPeer::setClock(*owner, clock);
    EXPECT_EQ(owner->getRemainingTime(), 0u);  // never armed

    owner->arm(scheduler, 100);
    // The clock is advanced without a pass, so the remaining time is 100 - 40 = 60 and nothing
    // fires.
    clock->advance(40);
    EXPECT_EQ(owner->getRemainingTime(), 60u);

    pass(60);
    EXPECT_EQ(owner->getRemainingTime(), 0u);

    // 0xFFFFFFFF is answered unchanged as the no-limit value instead of counting down.
    owner->arm(scheduler, 0xFFFFFFFF);
    EXPECT_EQ(owner->getRemainingTime(), 0xFFFFFFFFu);  // no limit
}

TEST_F(JTimeoutHelperTTest, NullSchedulerIsAFailedRequirement) {
    EXPECT_THROW(owner->startTimeout(nullptr, 100), QDRequireException);
}

TEST(JMinTimeoutHelperTTest, ArmingWithoutASchedulerIsAFailedRequirement) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    const auto owner = std::make_shared<MinTimerOwner>();

    EXPECT_THROW(owner->startMinTimeout(100), QDRequireException);
}

}  // namespace
}  // namespace sockets::jscheduler
