/*
 * Drives JSchedulerDriver on real threads to check where hooks and injected tasks run, how a
 * failing start hook ends start, that wake-ups reach a driver waiting without limit, how a removal
 * and a timed injection in one step interact, what a stop delivers or refuses, and that concurrent
 * injections each run once. RecordingDriver logs each hook and task together with whether it ran
 * on the driver thread. Blocker parks the driver thread inside a task so that the test can pile
 * injections into one later step. The tests synchronise by waiting on JTestSignal objects.
 */
#include "sockets/jscheduler/JSchedulerDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Each pass waits at most 20 ms, so the loop rechecks the stop request at least that often, even
// without a wake-up.
constexpr uint32_t kDriverPollMs = 20;

// A driver whose hooks are recorded, and whose onThreadStarted answers a given result.
class RecordingDriver : public JSchedulerDriver {
public:
    RecordingDriver(uint32_t pollMs, QDResult startResult)
        : JSchedulerDriver(QDString("recording"), pollMs), startResult_(std::move(startResult)) {}

    // Each step is tagged through isDriverThread, so the expected lists show which thread ran
    // every hook; the mutex is needed because both the driver thread and the test thread touch
    // steps_.
    void record(const std::string& step) {
        std::lock_guard<std::mutex> guard(mutex_);
        steps_.push_back(step + (isDriverThread() ? " on driver" : " elsewhere"));
    }
    // Returns a copy taken under the lock, so the caller reads it without racing the driver.
    std::vector<std::string> steps() {
        std::lock_guard<std::mutex> guard(mutex_);
        return steps_;
    }

protected:
    // Answering startResult_ lets a test make start fail with a chosen code and text.
    QDResult onThreadStarted() override {
        record("started");
        return startResult_;
    }
    void onThreadStopping() override { record("stopping"); }

private:
    const QDResult startResult_;
    std::mutex mutex_;
    std::vector<std::string> steps_;  // guarded by mutex_
};

// Holds the driver thread inside a task until released. Injected, it makes the injections of the
// meantime land in the next injection step; posted to the FIFO from an injected task, in no step of
// the current pass.
struct Blocker {
    std::shared_ptr<JTestSignal> entered = std::make_shared<JTestSignal>();
    std::shared_ptr<JTestSignal> released = std::make_shared<JTestSignal>();

    ISchedulerTaskPtr task() {
        // The signals are captured by value, so the task keeps them alive after the Blocker is
        // gone.
        return JSignalTask::make([entered = entered, released = released](IScheduler*) {
            entered->set();
            released->wait();
        });
    }
    // When run inside an injection step, it only posts the blocking task, so the driver blocks
    // later in the FIFO phase, after that step has re-added the trigger.
    ISchedulerTaskPtr postingTask() {
        return JSignalTask::make(
            [blocking = task()](IScheduler* scheduler) { scheduler->postTask(blocking); });
    }
};

TEST(JSchedulerDriverConcurrency, HooksAndInjectedWorkRunOnTheDriverThread) {
    auto driver = std::make_shared<RecordingDriver>(kDriverPollMs, QDResult(QDError::eNoError));
    const auto ran = std::make_shared<JTestSignal>();
    ASSERT_EQ(driver->start().getCode(), QDError::eNoError);
    ASSERT_EQ(driver
                  ->injectTask(JSignalTask::make([&](IScheduler*) {
                                   driver->record("task");
                                   ran->set();
                               }),
                               false)
                  .getCode(),
              QDError::eNoError);
    // The task is not must-run, so the test waits for it before stopping; a stop first could drop
    // it.
    ASSERT_TRUE(ran->wait());

    ASSERT_EQ(driver->requestStop().getCode(), QDError::eNoError);
    driver->join();

    // Traced: start logs the hook, the injected step logs the task, and the stop after join logs
    // the last hook, all on the driver thread.
    EXPECT_THAT(driver->steps(), ElementsAre("started on driver", "task on driver", "stopping on driver"));
    EXPECT_FALSE(driver->isDriverThread());
}

TEST(JSchedulerDriverConcurrency, FailedStartHookFailsStartAndRunsNoPass) {
    auto driver =
        std::make_shared<RecordingDriver>(kDriverPollMs, QDResult(QDError::eSomeError, "no network"));
    const std::shared_ptr<JSignalTask> early = JSignalTask::make();
    // Accepted before start, as stopping_ is still false, and only queued.
    ASSERT_EQ(driver->injectTask(early, true).getCode(), QDError::eNoError);

    const QDResult started = driver->start();
    driver->join();

    EXPECT_EQ(started.getCode(), QDError::eSomeError);
    EXPECT_STREQ(started.getText(), "no network");
    // The hook failed, so run returned before registering the trigger or delivering must-run
    // tasks: the early task never ran and no stopping step was logged.
    EXPECT_EQ(early->runs(), 0);
    EXPECT_THAT(driver->steps(), ElementsAre("started on driver"));
}

TEST(JSchedulerDriverConcurrency, WorkAndStopReachADriverWaitingWithoutLimit) {
    // With an unlimited poll a pass never times out, so the task runs only because the injection
    // sets the trigger, and join returns only because requestStop sets it too.
    auto driver = std::make_shared<JSchedulerDriver>(QDString("unbounded"), QDSync::kWaitForever);
    ASSERT_EQ(driver->start().getCode(), QDError::eNoError);
    const auto ran = std::make_shared<JTestSignal>();

    ASSERT_EQ(driver->injectTask(JSignalTask::make([ran](IScheduler*) { ran->set(); }), false).getCode(),
              QDError::eNoError);
    ASSERT_TRUE(ran->wait());
    ASSERT_EQ(driver->requestStop().getCode(), QDError::eNoError);
    driver->join();
}

TEST(JSchedulerDriverConcurrency, InjectedTriggeredTaskRunsWhenItsEventIsSet) {
    class Trigger : public JTriggeredTaskBase {
    public:
        Trigger() : JTriggeredTaskBase("test trigger", false) {}
        void executeTask(IScheduler* /*scheduler*/) override { ran.set(); }
        JTestSignal ran;
    };
    auto driver = std::make_shared<JSchedulerDriver>(QDString("triggered"), QDSync::kWaitForever);
    ASSERT_EQ(driver->start().getCode(), QDError::eNoError);
    const auto trigger = std::make_shared<Trigger>();
    ASSERT_EQ(driver->injectTriggeredTask(trigger).getCode(), QDError::eNoError);

    // The driver waits without limit, so the task can run only because setting its own event wakes
    // the pass.
    ASSERT_EQ(trigger->getEvent()->set().getCode(), QDError::eNoError);

    EXPECT_TRUE(trigger->ran.wait());
    ASSERT_EQ(driver->requestStop().getCode(), QDError::eNoError);
    driver->join();
}

TEST(JSchedulerDriverConcurrency, RemovalWinsOverATimedInjectionOfTheSameStep) {
    // Both injection orders must give the same outcome, as the step applies every removal after
    // every timed schedule.
    for (const bool removalFirst : {true, false}) {
        SCOPED_TRACE(removalFirst ? "removal injected first" : "timed injection first");
        auto driver = std::make_shared<JSchedulerDriver>(QDString("removal"), kDriverPollMs);
        ASSERT_EQ(driver->start().getCode(), QDError::eNoError);
        Blocker blocker;
        ASSERT_EQ(driver->injectTask(blocker.task(), false).getCode(), QDError::eNoError);
        // The driver is now held inside the run-now loop of a step, so the injections below all
        // land together in the next step.
        ASSERT_TRUE(blocker.entered->wait());

        const auto destroyed = std::make_shared<JTestSignal>();
        auto runs = std::make_shared<std::atomic<int>>(0);
        {
            // The inner scope drops the test's own reference, leaving the task held only by the
            // driver's lists and the scheduler.
            const ISchedulerTaskPtr timed = JSignalTask::make([runs](IScheduler*) { ++*runs; }, destroyed);
            if (removalFirst) {
                ASSERT_EQ(driver->injectRemoval(timed).getCode(), QDError::eNoError);
            }
            // An hour's delay, so the task cannot come due while the test runs.
            ASSERT_EQ(driver->injectTimedTask(timed, 3600000).getCode(), QDError::eNoError);
            if (!removalFirst) {
                ASSERT_EQ(driver->injectRemoval(timed).getCode(), QDError::eNoError);
            }
        }
        // Looked at from the FIFO phase, after the step that held the injections has ended.
        std::atomic<bool> released{false};
        const auto checked = std::make_shared<JTestSignal>();
        const ISchedulerTaskPtr look = JSignalTask::make([&](IScheduler*) {
            released = destroyed->isSet();
            checked->set();
        });
        // The injected task posts look to the FIFO, so look runs only after the step holding the
        // removal has finished.
        ASSERT_EQ(
            driver
                ->injectTask(JSignalTask::make([look](IScheduler* scheduler) { scheduler->postTask(look); }),
                             false)
                .getCode(),
            QDError::eNoError);
        // Releasing the blocker ends the first step; the next step schedules the timed task,
        // removes it, then runs the poster.
        blocker.released->set();
        ASSERT_TRUE(checked->wait());

        // The destroyed signal is expected set: nothing still held the timed task once it was
        // removed.
        EXPECT_TRUE(released);
        EXPECT_EQ(runs->load(), 0);
        ASSERT_EQ(driver->requestStop().getCode(), QDError::eNoError);
        driver->join();
    }
}

TEST(JSchedulerDriverConcurrency, StopDeliversMustRunTasksAndRefusesLaterInjections) {
    auto driver = std::make_shared<JSchedulerDriver>(QDString("stopping"), kDriverPollMs);
    ASSERT_EQ(driver->start().getCode(), QDError::eNoError);
    Blocker blocker;
    // The driver blocks in the FIFO phase, past the step, so the two injections below wait in
    // runNowInjections_ for a step that never comes.
    ASSERT_EQ(driver->injectTask(blocker.postingTask(), false).getCode(), QDError::eNoError);
    ASSERT_TRUE(blocker.entered->wait());
    const std::shared_ptr<JSignalTask> mustRun = JSignalTask::make();
    const std::shared_ptr<JSignalTask> mayDrop = JSignalTask::make();
    ASSERT_EQ(driver->injectTask(mustRun, true).getCode(), QDError::eNoError);
    ASSERT_EQ(driver->injectTask(mayDrop, false).getCode(), QDError::eNoError);

    // The stop is requested while the driver is still blocked, so the current pass is its last and
    // no further injection step runs.
    ASSERT_EQ(driver->requestStop().getCode(), QDError::eNoError);
    // Refused at once, since stopping_ is already set.
    const QDResult refused = driver->injectTask(JSignalTask::make(), true);
    blocker.released->set();
    // After the pass ends, deliverMustRunTasks runs mustRun and skips mayDrop.
    driver->join();

    EXPECT_EQ(mustRun->runs(), 1);
    EXPECT_EQ(mayDrop->runs(), 0);
    EXPECT_EQ(refused.getCode(), QDError::eBadState);
    EXPECT_THAT(refused.getText(), StartsWith("Parameter check \"!stopping_\" failed at "));
    // stopping_ stays set after the thread has ended, so every kind of injection is still refused.
    for (const QDResult& later : {driver->injectTimedTask(mustRun, 0), driver->injectRemoval(mustRun)}) {
        EXPECT_EQ(later.getCode(), QDError::eBadState);
    }
}

TEST(JSchedulerDriverConcurrency, InjectionsFromManyThreadsEachRunOnce) {
    constexpr int kThreads = 4;
    // Four threads of 500 give 2000 injections of one shared task object, each of which must run
    // once.
    constexpr int kTasksPerThread = 500;
    auto driver = std::make_shared<JSchedulerDriver>(QDString("busy"), kDriverPollMs);
    ASSERT_EQ(driver->start().getCode(), QDError::eNoError);
    std::atomic<int> runs{0};
    const auto allRan = std::make_shared<JTestSignal>();
    const ISchedulerTaskPtr task = JSignalTask::make([&](IScheduler*) {
        // Only the run that brings the count to 2000 sets the signal.
        if (++runs == kThreads * kTasksPerThread) {
            allRan->set();
        }
    });

    std::vector<std::thread> posters;
    for (int thread = 0; thread < kThreads; ++thread) {
        posters.emplace_back([&] {
            for (int posted = 0; posted < kTasksPerThread; ++posted) {
                // EXPECT rather than ASSERT, as a failed assertion inside a worker thread cannot
                // end the test.
                EXPECT_EQ(driver->injectTask(task, false).getCode(), QDError::eNoError);
            }
        });
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    ASSERT_TRUE(allRan->wait());
    ASSERT_EQ(driver->requestStop().getCode(), QDError::eNoError);
    driver->join();

    // Exactly 2000: each step swaps its list out, so no entry runs twice and none is lost.
    EXPECT_EQ(runs.load(), kThreads * kTasksPerThread);
}

// Each poster waits for its task before it posts the next, so the driver goes back to its wait
// thousands of times while others post: a lost wake-up leaves this test hanging, as the driver
// waits without limit.
TEST(JSchedulerDriverConcurrency, NoWakeUpIsLostWhileTheDriverWaitsWithoutLimit) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 1000;
    auto driver = std::make_shared<JSchedulerDriver>(QDString("ping-pong"), QDSync::kWaitForever);
    ASSERT_EQ(driver->start().getCode(), QDError::eNoError);

    std::vector<std::thread> posters;
    for (int thread = 0; thread < kThreads; ++thread) {
        posters.emplace_back([&] {
            QDEvent answered("answered", 0, 0);
            const ISchedulerTaskPtr task =
                JSignalTask::make([&answered](IScheduler*) { static_cast<void>(answered.set()); });
            for (int round = 0; round < kRounds; ++round) {
                // Each round injects and then waits for the answer, so the driver empties the
                // lists and goes back to its unlimited wait between most injections.
                ASSERT_EQ(driver->injectTask(task, false).getCode(), QDError::eNoError);
                ASSERT_EQ(answered.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
            }
        });
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    // Reached only if all 4000 rounds were answered.
    ASSERT_EQ(driver->requestStop().getCode(), QDError::eNoError);
    driver->join();
}

}  // namespace
}  // namespace sockets::jscheduler
