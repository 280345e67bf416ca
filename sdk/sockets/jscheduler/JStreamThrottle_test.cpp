/*
 * Tests the throttle's arithmetic on fresh instances and its period release on a real JScheduler
 * driven by a fake clock. Its task bookkeeping is tested against RecordingScheduler, which only
 * records periodic scheduling and removals. CountingThrottleListener counts releases, so each test
 * can see exactly when the listener was told.
 */
#include "sockets/jscheduler/JStreamThrottle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jscheduler {
namespace {

class CountingThrottleListener : public IStreamThrottleListener {
public:
    void onThrottleReleased() override { ++releases; }
    int releases = 0;
};

// Records what a throttle asks of its scheduler.
class RecordingScheduler : public IScheduler {
public:
    void scheduleTask(const ISchedulerTaskPtr& /*task*/, uint32_t /*delayMs*/) override {}
    void scheduleTaskAt(const ISchedulerTaskPtr& /*task*/, uint64_t /*dueUs*/) override {}
    // The throttle's release task and its period are kept, so tests can compare them with later
    // removals.
    void schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs) override {
        periodic.push_back(task);
        periods.push_back(periodMs);
    }
    void addTriggeredTask(const ISchedulerTaskPtr& /*task*/,
                          const std::shared_ptr<QDEvent>& /*event*/) override {}
    void postTask(const ISchedulerTaskPtr& /*task*/) override {}
    void removeTask(const ISchedulerTaskPtr& task) override { removed.push_back(task); }
    void runInterThreadTask(const std::shared_ptr<JInterThreadTask>& /*task*/) override {}
    void cancelInterThreadTask(const std::shared_ptr<JInterThreadTask>& /*task*/) override {}
    void runNotifyTask(const std::shared_ptr<QDTask>& /*task*/) override {}
    void runOnce(uint32_t /*pollMs*/) override {}
    QDResult monitorSocket(const std::shared_ptr<JSocket>& /*socket*/, uint32_t /*events*/,
                           ISocketEvent* /*listener*/) override {
        return QDError::eNoError;
    }

    std::vector<ISchedulerTaskPtr> periodic;
    std::vector<uint32_t> periods;
    std::vector<ISchedulerTaskPtr> removed;
};

class JStreamThrottleTest : public ::testing::Test {
protected:
    // One pass whose wait ends at once once the fake clock has passed a due time.
    void pass() { scheduler.runOnce(0); }

    // The fake clock only moves when a test advances it, so a pass fires exactly the tasks whose
    // due time was reached.
    std::shared_ptr<JFakeSchedulerClock> clock = std::make_shared<JFakeSchedulerClock>();
    JScheduler scheduler{clock};
    JStreamThrottlePtr throttle = std::make_shared<JStreamThrottle>();
    std::shared_ptr<CountingThrottleListener> listener = std::make_shared<CountingThrottleListener>();
};

TEST_F(JStreamThrottleTest, AllowanceIsWhatIsLeftOfTheQuota) {
    struct Case {
        const char* name;
        uint64_t quota;
        uint64_t used;
        uint64_t requested;
        uint64_t granted;
    };
    // Each row gives the expected grant as the smaller of the request and what is left, or 0 once
    // used reaches the quota.
    const Case cases[] = {
        {"nothing used", 1000, 0, 4096, 1000},
        {"request below what is left", 1000, 100, 500, 500},
        {"quota reached", 1000, 1000, 4096, 0},
        {"quota passed: no wrap-around", 1000, 1500, 4096, 0},
        {"no quota", 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stack instance per row: setQuota, consume and getAllowance need neither shared
        // ownership nor a scheduler.
        JStreamThrottle tested;
        tested.setQuota(c.quota);
        tested.consume(c.used);
        // Preset to a value no row expects, so the check proves getAllowance wrote it, also when
        // it writes 0.
        uint64_t granted = 12345;
        EXPECT_EQ(tested.getAllowance(c.requested, &granted), c.granted);
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(tested.isOpen(), c.used < c.quota);
    }
}

TEST_F(JStreamThrottleTest, UsageStopsAtItsMaximum) {
    throttle->setQuota(std::numeric_limits<uint64_t>::max());
    // Usage at max-1 plus 10 would wrap, so it saturates at max and equals the quota.
    throttle->consume(std::numeric_limits<uint64_t>::max() - 1);
    throttle->consume(10);
    EXPECT_FALSE(throttle->isOpen());
    EXPECT_EQ(throttle->getAllowance(1, nullptr), 0u);
}

TEST_F(JStreamThrottleTest, RaisingTheQuotaAboveUsageReleasesAtOnce) {
    throttle->setListener(listener);
    throttle->setQuota(1000);
    EXPECT_EQ(listener->releases, 1);
    throttle->consume(1000);

    // Setting the quota to the amount already used keeps used_ not below it, so nothing is
    // released.
    throttle->setQuota(1000);
    EXPECT_EQ(listener->releases, 1) << "still closed";
    throttle->setQuota(2000);
    EXPECT_EQ(listener->releases, 2);
    EXPECT_EQ(throttle->getAllowance(4096, nullptr), 1000u);
}

TEST_F(JStreamThrottleTest, EachSecondBeginsANewPeriod) {
    throttle->setListener(listener);
    throttle->setQuota(1000);
    // setQuota already released once, so the count restarts to see only the period releases.
    listener->releases = 0;
    ASSERT_EQ(throttle->start(&scheduler).getCode(), 2000u);
    throttle->consume(1000);

    // One short of the period: the release task is not yet due, so usage stays at the quota.
    clock->advance(999);
    pass();
    EXPECT_FALSE(throttle->isOpen());
    EXPECT_EQ(listener->releases, 0);

    clock->advance(1);
    pass();
    EXPECT_EQ(throttle->getAllowance(4096, nullptr), 1000u) << "the quota is a rate: usage restarts";
    EXPECT_EQ(listener->releases, 1);

    // Partial usage is wiped by the next period just the same, and the listener is told again.
    throttle->consume(200);
    clock->advance(1000);
    pass();
    EXPECT_EQ(throttle->getAllowance(4096, nullptr), 1000u);
    EXPECT_EQ(listener->releases, 2);
}

TEST_F(JStreamThrottleTest, StoppedThrottleBeginsNoPeriod) {
    throttle->setQuota(1000);
    ASSERT_EQ(throttle->start(&scheduler).getCode(), 2000u);
    throttle->consume(1000);
    // stop withdraws the release task, so no period begins however far the clock moves and usage
    // stays at 1000.
    throttle->stop();
    clock->advance(5000);
    pass();
    EXPECT_FALSE(throttle->isOpen());
    // A second stop has no task or scheduler left and does nothing.
    throttle->stop();
}

TEST_F(JStreamThrottleTest, StartingAgainWithdrawsTheFirstReleaseTask) {
    RecordingScheduler recording;
    ASSERT_EQ(throttle->start(&recording).getCode(), 2000u);
    // The second start must remove the first task before queueing its own.
    ASSERT_EQ(throttle->start(&recording).getCode(), 2000u);
    ASSERT_EQ(recording.periodic.size(), 2u);
    EXPECT_EQ(recording.periods, (std::vector<uint32_t>{1000, 1000}));
    ASSERT_EQ(recording.removed.size(), 1u);
    EXPECT_EQ(recording.removed[0], recording.periodic[0]);

    throttle->stop();
    ASSERT_EQ(recording.removed.size(), 2u);
    EXPECT_EQ(recording.removed[1], recording.periodic[1]);
    // After stop, releaseTask_ and scheduler_ are empty, so no removal is recorded.
    throttle->stop();
    EXPECT_EQ(recording.removed.size(), 2u) << "nothing left to withdraw";
}

TEST_F(JStreamThrottleTest, StartNeedsAScheduler) {
    EXPECT_EQ(throttle->start(nullptr).getCode(), 2005u);
}

TEST_F(JStreamThrottleTest, ReleaseTaskOutlivingItsThrottleWithdrawsItself) {
    RecordingScheduler recording;
    std::weak_ptr<JStreamThrottle> watched = throttle;
    ASSERT_EQ(throttle->start(&recording).getCode(), 2000u);
    // The release task holds the throttle only weakly, so dropping the test's pointer destroys it.
    throttle.reset();
    ASSERT_TRUE(watched.expired()) << "the release task holds its throttle weakly";

    ASSERT_EQ(recording.periodic.size(), 1u);
    // RecordingScheduler never runs tasks, so the test fires the task by hand.
    recording.periodic[0]->executeTask(&recording);
    ASSERT_EQ(recording.removed.size(), 1u);
    EXPECT_EQ(recording.removed[0], recording.periodic[0]);
}

TEST_F(JStreamThrottleTest, ClearListenerForgetsOnlyTheOneGiven) {
    const auto other = std::make_shared<CountingThrottleListener>();
    throttle->setListener(listener);

    throttle->clearListener(other);
    // An empty argument clears nothing while the listener is alive.
    throttle->clearListener(std::weak_ptr<IStreamThrottleListener>());
    throttle->setQuota(1);
    EXPECT_EQ(listener->releases, 1) << "another listener or an empty one leaves it";

    throttle->clearListener(listener);
    throttle->setQuota(2);
    EXPECT_EQ(listener->releases, 1);
}

TEST_F(JStreamThrottleTest, EmptyArgumentClearsAnExpiredListener) {
    auto gone = std::make_shared<CountingThrottleListener>();
    throttle->setListener(gone);
    gone.reset();
    // With the listener expired, the empty argument clears it, so setListener starts from an empty
    // slot.
    throttle->clearListener(std::weak_ptr<IStreamThrottleListener>());

    // Now empty: a new listener is the only one told.
    throttle->setListener(listener);
    // Quota 1 is above 0 used, so the throttle is open and the new listener is told once.
    throttle->setQuota(1);
    EXPECT_EQ(listener->releases, 1);
}

}  // namespace
}  // namespace sockets::jscheduler
