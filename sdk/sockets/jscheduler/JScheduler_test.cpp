/*
 * Runs a JScheduler on the test thread against a fake clock, one pass at a time through
 * runOnce(0). It checks the order of the phases (timed, then triggered, then FIFO) and the
 * ordering by due time. It checks rescheduling, removal from each queue and the life of triggered
 * entries. It checks tasks that raise exceptions and what the scheduler releases when destroyed.
 * The tests move time only through clock->advance, so every due time below is exact. recorder
 * appends a task's name to runs for the ordering checks, and the log capture collects the debug
 * and error records the scheduler writes.
 */
#include "sockets/jscheduler/JScheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JLambdaTask.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// resetMode is 0 for auto-reset or QDEvent::kManualReset; every event starts unset.
std::shared_ptr<QDEvent> makeEvent(uint32_t resetMode) {
    return std::make_shared<QDEvent>("test event", resetMode, 0);
}

// Runs a callback when destroyed: stands for an object that a queue holds the last reference to.
class DestructionProbe {
public:
    explicit DestructionProbe(std::function<void()> onDestroyed) : onDestroyed_(std::move(onDestroyed)) {}
    ~DestructionProbe() { onDestroyed_(); }

private:
    std::function<void()> onDestroyed_;
};

// A class that reaches ISchedulerTask through two bases.
class TimerRole : public ISchedulerTask {
public:
    void executeTask(IScheduler* /*scheduler*/) override { ++timerRuns; }
    int timerRuns = 0;
};

class TriggerRole : public ISchedulerTask {
public:
    void executeTask(IScheduler* /*scheduler*/) override { ++triggerRuns; }
    int triggerRuns = 0;
};

// TwoRoleTask holds two distinct ISchedulerTask subobjects, so pointers to it through the two
// roles differ in address.
class TwoRoleTask : public TimerRole, public TriggerRole {};

class JSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    // A task that records its name when it runs, then does `then`.
    std::shared_ptr<JLambdaTask> recorder(const std::string& name, JLambdaTask::Body then = nullptr) {
        return JLambdaTask::make([this, name, then](IScheduler* scheduler) {
            runs.push_back(name);
            if (then) {
                then(scheduler);
            }
        });
    }

    std::vector<std::string> errorMessages() const {
        std::vector<std::string> messages;
        for (const QDLogCapture::Record& record : log.records()) {
            if (record.level == QDLogLevel::eError) {
                messages.push_back(record.message);
            }
        }
        return messages;
    }

    // Attached in SetUp and detached in TearDown, so it sees only what a test's own passes log.
    QDLogCapture log;
    std::shared_ptr<JFakeSchedulerClock> clock = std::make_shared<JFakeSchedulerClock>();
    // Declared after clock, which its initializer reads; members are built in declaration order.
    JScheduler scheduler{clock};
    std::vector<std::string> runs;
};

// The FIFO task is queued first and the timed one last, yet the pass runs them in phase order.
TEST_F(JSchedulerTest, PassRunsTimedThenTriggeredThenFifo) {
    const std::shared_ptr<QDEvent> event = makeEvent(0);
    ASSERT_EQ(event->set().getCode(), QDError::eNoError);
    scheduler.postTask(recorder("fifo"));
    scheduler.addTriggeredTask(recorder("triggered"), event);
    scheduler.scheduleTask(recorder("timed"), 0);

    scheduler.runOnce(0);

    EXPECT_THAT(runs, ElementsAre("timed", "triggered", "fifo"));
}

TEST_F(JSchedulerTest, FollowUpWorkRunsInThePhaseItReaches) {
    const std::shared_ptr<QDEvent> event = makeEvent(0);
    ASSERT_EQ(event->set().getCode(), QDError::eNoError);
    // Posted from the triggered phase and from the FIFO itself: same pass. Scheduled with delay 0
    // after the timed phase: next pass.
    scheduler.addTriggeredTask(
        recorder("triggered", [this](IScheduler* s) { s->postTask(recorder("posted")); }), event);
    scheduler.postTask(recorder("fifo", [this](IScheduler* s) {
        s->postTask(recorder("posted by fifo"));
        s->scheduleTask(recorder("timed by fifo"), 0);
    }));

    // A task posted from the triggered phase or the FIFO runs in this pass, since the FIFO phase
    // takes entries appended while it runs. The delay-0 task was queued after the timed phase had
    // ended, so it waits for the next pass.
    scheduler.runOnce(0);
    EXPECT_THAT(runs, ElementsAre("triggered", "fifo", "posted", "posted by fifo"));

    runs.clear();
    scheduler.runOnce(0);
    EXPECT_THAT(runs, ElementsAre("timed by fifo"));
}

// "a" is queued after "c" but is due earlier. The three tasks due at 10 keep the order in which
// they were queued.
TEST_F(JSchedulerTest, TimedTasksFireInDueOrderAndEqualDueTimesInQueueingOrder) {
    scheduler.scheduleTask(recorder("c at 20"), 20);
    scheduler.scheduleTask(recorder("a at 10"), 10);
    scheduler.scheduleTask(recorder("b at 10"), 10);
    scheduler.scheduleTask(recorder("d at 10"), 10);

    // At 9 ms nothing is due; at 20 ms everything is, and it all fires in one pass.
    clock->advance(9);
    scheduler.runOnce(0);
    EXPECT_THAT(runs, IsEmpty());

    clock->advance(11);
    scheduler.runOnce(0);
    EXPECT_THAT(runs, ElementsAre("a at 10", "b at 10", "d at 10", "c at 20"));
}

TEST_F(JSchedulerTest, RescheduledTaskFiresOnlyAtItsNewDueTimeInQueueingOrder) {
    const std::shared_ptr<JLambdaTask> moved = recorder("moved to 20");
    scheduler.scheduleTask(recorder("a at 10"), 10);
    scheduler.scheduleTask(moved, 10);
    scheduler.scheduleTask(recorder("c at 20, queued before the move"), 20);
    // Rescheduling drops moved's entry at 10 and queues it at 20 as of now: after "c", which was
    // already waiting at 20, and before "b", queued later.
    scheduler.rescheduleTask(moved, 20);
    scheduler.scheduleTask(recorder("b at 20, queued after the move"), 20);
    scheduler.scheduleTask(recorder("x at 15"), 15);

    // At 10 ms only "a" is left at 10. At 20 ms "x" at 15 comes first, then the three at 20 in
    // queueing order, and moved runs only once.
    clock->advance(10);
    scheduler.runOnce(0);
    EXPECT_THAT(runs, ElementsAre("a at 10"));

    clock->advance(10);
    scheduler.runOnce(0);
    EXPECT_THAT(runs, ElementsAre("a at 10", "x at 15", "c at 20, queued before the move", "moved to 20",
                                  "b at 20, queued after the move"));
    EXPECT_EQ(moved->runs(), 1);
}

// Whatever entries the task had before (none, one, two, a periodic one or a FIFO one),
// rescheduling must leave exactly one run, at delayMs.
TEST_F(JSchedulerTest, RescheduleActsAsRemoveThenSchedule) {
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<JLambdaTask>&)> queue;  // before the reschedule
        uint32_t delayMs;
    };
    const Case cases[] = {
        {"one-shot moved earlier", [&](const auto& task) { scheduler.scheduleTask(task, 50); }, 20},
        {"one-shot moved later", [&](const auto& task) { scheduler.scheduleTask(task, 5); }, 20},
        {"queued twice",
         [&](const auto& task) {
             scheduler.scheduleTask(task, 5);
             scheduler.scheduleTask(task, 10);
         },
         20},
        {"periodic becomes one-shot", [&](const auto& task) { scheduler.schedulePeriodicTask(task, 5); }, 20},
        {"in the FIFO", [&](const auto& task) { scheduler.postTask(task); }, 20},
        {"not queued", [](const auto& /*task*/) {}, 20},
        {"moved to now", [&](const auto& task) { scheduler.scheduleTask(task, 5); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<JLambdaTask> task = JLambdaTask::make();
        c.queue(task);
        scheduler.rescheduleTask(task, c.delayMs);
        std::vector<int> runsSeen;
        // One pass per millisecond before the clock moves, so elapsed is the time since the
        // reschedule. Each new run is recorded at the millisecond it happened.
        for (uint32_t elapsed = 0; elapsed <= 100; ++elapsed) {
            scheduler.runOnce(0);
            if (task->runs() != static_cast<int>(runsSeen.size())) {
                runsSeen.push_back(static_cast<int>(elapsed));
            }
            clock->advance(1);
        }
        EXPECT_THAT(runsSeen, ElementsAre(static_cast<int>(c.delayMs)));
    }
}

// Both tasks are due at +10 and fire at +15, but only the one-shot fire is logged, with its due
// time and the present.
TEST_F(JSchedulerTest, OneShotFiresAreLoggedWithDueTimeAndPresent) {
    const uint64_t start = clock->getMilliseconds();
    scheduler.scheduleTask(JLambdaTask::make(), 10);
    scheduler.schedulePeriodicTask(JLambdaTask::make(), 10);
    clock->advance(15);

    scheduler.runOnce(0);

    const std::vector<QDLogCapture::Record> records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, QDLogLevel::eDebug);
    EXPECT_EQ(records[0].message,
              "Due time: " + std::to_string(start + 10) + ", present: " + std::to_string(start + 15));
}

// The period is 100 and the clock is read 450 ms after scheduling. Due times +100, +200, +300 and
// +400 have all passed, so one pass runs all four, and the next due time is +500.
TEST_F(JSchedulerTest, LatePeriodicTaskCatchesUpPeriodByPeriod) {
    const std::shared_ptr<JLambdaTask> periodic = JLambdaTask::make();
    scheduler.schedulePeriodicTask(periodic, 100);
    // First due 100 ms from now; read 350 ms late.
    clock->advance(100 + 350);

    scheduler.runOnce(0);
    EXPECT_EQ(periodic->runs(), 4);  // due, due + 100, due + 200, due + 300

    clock->advance(49);  // due + 399
    scheduler.runOnce(0);
    EXPECT_EQ(periodic->runs(), 4);

    clock->advance(1);  // due + 400
    scheduler.runOnce(0);
    EXPECT_EQ(periodic->runs(), 5);
}

// With period 0 the task fires in the first pass and is never queued again, even 1000 ms later.
TEST_F(JSchedulerTest, PeriodZeroIsOneShotDueNow) {
    const std::shared_ptr<JLambdaTask> task = JLambdaTask::make();
    scheduler.schedulePeriodicTask(task, 0);

    scheduler.runOnce(0);
    clock->advance(1000);
    scheduler.runOnce(0);

    EXPECT_EQ(task->runs(), 1);
}

TEST_F(JSchedulerTest, TasksRemovedOrRequeuedDuringTheirOwnRun) {
    std::shared_ptr<JLambdaTask> selfRemoving;
    selfRemoving = JLambdaTask::make([&](IScheduler* s) { s->removeTask(selfRemoving); });
    std::shared_ptr<JLambdaTask> selfRequeuing;
    // runs() already counts the current run inside the body, so the task requeues after runs 1 and
    // 2 and stops at 3.
    selfRequeuing = JLambdaTask::make([&](IScheduler* s) {
        if (selfRequeuing->runs() < 3) {
            s->scheduleTask(selfRequeuing, 10);
        }
    });
    scheduler.schedulePeriodicTask(selfRemoving, 10);
    scheduler.scheduleTask(selfRequeuing, 10);

    // Five passes 10 ms apart. The periodic task removes itself during its first run, which stops
    // its repetition. The one-shot task requeued during its own run fires 10 ms later, in the next
    // pass.
    for (int pass = 0; pass < 5; ++pass) {
        clock->advance(10);
        scheduler.runOnce(0);
    }

    EXPECT_EQ(selfRemoving->runs(), 1);
    EXPECT_EQ(selfRequeuing->runs(), 3);
}

// Both tasks are due at 10, and the remover was queued first, so it runs first in the phase. The
// victim, already due in this same pass, must not run then or at any later period.
TEST_F(JSchedulerTest, DueTaskRemovedByAnEarlierTaskOfThePhaseDoesNotRun) {
    const std::shared_ptr<JLambdaTask> victim = JLambdaTask::make();
    scheduler.scheduleTask(JLambdaTask::make([&](IScheduler* s) { s->removeTask(victim); }), 10);
    scheduler.schedulePeriodicTask(victim, 10);
    clock->advance(10);

    scheduler.runOnce(0);
    clock->advance(100);
    scheduler.runOnce(0);

    EXPECT_EQ(victim->runs(), 0);
}

TEST_F(JSchedulerTest, TimedTaskRemovedAnywhereInTheQueueLeavesTheOthersInOrder) {
    struct Case {
        const char* name;
        size_t removed;  // index among the tasks queued, in due order
    };
    const Case cases[] = {{"first", 0}, {"middle", 1}, {"last", 2}};
    // A one-shot task queued once leaves the same way through either removal.
    for (const bool timedOnly : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (timedOnly ? ", removeTimedTask" : ", removeTask"));
            runs.clear();
            const std::shared_ptr<JLambdaTask> tasks[] = {recorder("at 10"), recorder("at 20"),
                                                          recorder("at 30")};
            for (size_t index = 0; index < 3; ++index) {
                scheduler.scheduleTask(tasks[index], static_cast<uint32_t>(10 * (index + 1)));
            }
            std::vector<std::string> expected;
            for (size_t index = 0; index < 3; ++index) {
                if (index != c.removed) {
                    expected.push_back("at " + std::to_string(10 * (index + 1)));
                }
            }

            if (timedOnly) {
                scheduler.removeTimedTask(tasks[c.removed]);
            } else {
                scheduler.removeTask(tasks[c.removed]);
            }
            clock->advance(30);
            scheduler.runOnce(0);

            EXPECT_EQ(runs, expected);
            EXPECT_EQ(tasks[c.removed]->runs(), 0);
            // use_count 1 means no queue kept a reference to the removed task.
            EXPECT_EQ(tasks[c.removed].use_count(), 1);
        }
    }
}

// Each case uses its own scheduler on the shared clock, with a manual-reset event that stays set
// and a bystander in the FIFO. removeTask drops every timed and FIFO entry of the task but only
// one triggered entry, so "triggered twice" still runs once.
TEST_F(JSchedulerTest, RemoveTaskFromEachQueue) {
    struct Case {
        const char* name;
        std::function<void(JScheduler&, const ISchedulerTaskPtr&, const std::shared_ptr<QDEvent>&)> queue;
        int runsAfterRemoval;
    };
    const Case cases[] = {
        {"timed twice: every entry goes",
         [](JScheduler& s, const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>&) {
             s.scheduleTask(task, 5);
             s.schedulePeriodicTask(task, 5);
         },
         0},
        {"triggered twice: one entry stays",
         [](JScheduler& s, const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) {
             s.addTriggeredTask(task, event);
             s.addTriggeredTask(task, event);
         },
         1},
        {"posted twice: every entry goes",
         [](JScheduler& s, const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>&) {
             s.postTask(task);
             s.postTask(task);
         },
         0},
        {"in all three queues",
         [](JScheduler& s, const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) {
             s.scheduleTask(task, 5);
             s.addTriggeredTask(task, event);
             s.postTask(task);
         },
         0},
        {"in no queue", [](JScheduler&, const ISchedulerTaskPtr&, const std::shared_ptr<QDEvent>&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JScheduler local(clock);
        const std::shared_ptr<JLambdaTask> task = JLambdaTask::make();
        const std::shared_ptr<JLambdaTask> bystander = JLambdaTask::make();
        const std::shared_ptr<QDEvent> event = makeEvent(QDEvent::kManualReset);
        ASSERT_EQ(event->set().getCode(), QDError::eNoError);
        local.postTask(bystander);
        c.queue(local, task, event);

        local.removeTask(task);
        // Three passes 5 ms apart: the timed entries at 5 would be due, and the set event would
        // fire the triggered ones.
        for (int pass = 0; pass < 3; ++pass) {
            clock->advance(5);
            local.runOnce(0);
        }

        EXPECT_EQ(task->runs(), c.runsAfterRemoval);
        // The removal must not touch the bystander, which runs once.
        EXPECT_EQ(bystander->runs(), 1);
    }
}

// The timed entry is queued through the TimerRole pointer and removed through the TriggerRole
// pointer, whose address differs. Removal matches the object, not the pointer value.
TEST_F(JSchedulerTest, TaskIsRemovedThroughAnyPointerToIt) {
    const auto twoRoles = std::make_shared<TwoRoleTask>();
    const ISchedulerTaskPtr asTimer = std::static_pointer_cast<TimerRole>(twoRoles);
    const ISchedulerTaskPtr asTrigger = std::static_pointer_cast<TriggerRole>(twoRoles);
    ASSERT_NE(asTimer.get(), asTrigger.get());
    scheduler.scheduleTask(asTimer, 0);

    scheduler.removeTask(asTrigger);
    scheduler.runOnce(0);

    EXPECT_EQ(twoRoles->timerRuns, 0);
}

TEST_F(JSchedulerTest, TriggeredTaskRunsOnceEvenWhileAManualEventStaysSet) {
    const std::shared_ptr<QDEvent> event = makeEvent(QDEvent::kManualReset);
    ASSERT_EQ(event->set().getCode(), QDError::eNoError);
    const std::shared_ptr<JLambdaTask> task = JLambdaTask::make();
    scheduler.addTriggeredTask(task, event);

    // Two passes while the manual event stays set: the entry runs once and leaves, and the
    // scheduler does not reset the event.
    scheduler.runOnce(0);
    scheduler.runOnce(0);

    EXPECT_EQ(task->runs(), 1);
    EXPECT_EQ(event->test().getCode(), QDStatus::eYes);
}

TEST_F(JSchedulerTest, TriggeredTaskWaitsForItsEvent) {
    const std::shared_ptr<QDEvent> event = makeEvent(0);
    const std::shared_ptr<JLambdaTask> task = JLambdaTask::make();
    scheduler.addTriggeredTask(task, event);

    // The event is still unset, so the entry waits through this pass.
    scheduler.runOnce(0);
    EXPECT_EQ(task->runs(), 0);

    ASSERT_EQ(event->set().getCode(), QDError::eNoError);
    scheduler.runOnce(0);
    EXPECT_EQ(task->runs(), 1);
    EXPECT_EQ(event->test().getCode(), QDStatus::eNo);  // the phase consumed the signal
}

// All three entries share one set manual event. "a" removes "b", the entry the phase goes to next,
// and appends a new one. The phase must skip the removed entry without failing and still reach the
// entry appended during it.
TEST_F(JSchedulerTest, TriggeredPhaseSurvivesRemovalAtTheCursorAndSeesAppendedEntries) {
    const std::shared_ptr<QDEvent> event = makeEvent(QDEvent::kManualReset);
    ASSERT_EQ(event->set().getCode(), QDError::eNoError);
    const std::shared_ptr<JLambdaTask> b = recorder("b");
    scheduler.addTriggeredTask(recorder("a",
                                        [&](IScheduler* s) {
                                            s->removeTask(b);  // the entry the cursor points at
                                            s->addTriggeredTask(recorder("appended"), event);
                                        }),
                               event);
    scheduler.addTriggeredTask(b, event);
    scheduler.addTriggeredTask(recorder("c"), event);

    scheduler.runOnce(0);

    EXPECT_THAT(runs, ElementsAre("a", "c", "appended"));
}

// An entry appended by the last entry is still reached, so the phase looks for more entries after
// each run rather than stopping at the end it saw first.
TEST_F(JSchedulerTest, TriggeredTaskAddedByTheLastEntryRunsInTheSamePhase) {
    const std::shared_ptr<QDEvent> event = makeEvent(QDEvent::kManualReset);
    ASSERT_EQ(event->set().getCode(), QDError::eNoError);
    scheduler.addTriggeredTask(
        recorder("last", [&](IScheduler* s) { s->addTriggeredTask(recorder("added"), event); }), event);

    scheduler.runOnce(0);

    EXPECT_THAT(runs, ElementsAre("last", "added"));
}

TEST_F(JSchedulerTest, WaitWithoutLimitDoesNotBlockWhenWorkIsQueuedAlready) {
    const struct {
        const char* name;
        std::function<void(JScheduler&, const ISchedulerTaskPtr&)> queue;
    } cases[] = {
        {"posted to the FIFO", [](JScheduler& s, const ISchedulerTaskPtr& task) { s.postTask(task); }},
        {"triggered by an event set before it was added",
         [](JScheduler& s, const ISchedulerTaskPtr& task) {
             const std::shared_ptr<QDEvent> event = makeEvent(0);
             ASSERT_EQ(event->set().getCode(), QDError::eNoError);
             s.addTriggeredTask(task, event);
         }},
        {"triggered, added from the FIFO phase with its event set",
         [](JScheduler& s, const ISchedulerTaskPtr& task) {
             const std::shared_ptr<QDEvent> event = makeEvent(0);
             ASSERT_EQ(event->set().getCode(), QDError::eNoError);
             // The first runOnce runs the poster in the FIFO phase, after that pass's triggered
             // phase, so the entry with its set event is still waiting when the loop below begins.
             s.postTask(
                 JLambdaTask::make([task, event](IScheduler* on) { on->addTriggeredTask(task, event); }));
             s.runOnce(0);
         }},
        {"due on the uptime clock in 2 ms",
         [](JScheduler& s, const ISchedulerTaskPtr& task) { s.scheduleTask(task, 2); }},
    };
    // Each case uses a scheduler on its own default clock, and runOnce(kWaitForever) must return
    // with the task run. A wait that ignored queued FIFO work, an event set before its entry
    // existed, or a due time 2 ms away would block here forever.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JScheduler uptime;
        const std::shared_ptr<JLambdaTask> task = JLambdaTask::make();
        c.queue(uptime, task);

        while (task->runs() == 0) {
            uptime.runOnce(QDSync::kWaitForever);
        }
    }
}

// Each phase catches what its task throws: a failed QD_REQUIRE, a std::runtime_error and a
// non-exception int. It logs the error and drops the task. The pass goes on to "after", and the
// periodic task is not queued again, even 100 ms later.
TEST_F(JSchedulerTest, TaskRaisingAnExceptionIsLoggedAndDroppedWhileThePassGoesOn) {
    const std::shared_ptr<JLambdaTask> failedRequirement =
        JLambdaTask::make([](IScheduler*) { QD_REQUIRE(1 + 1 == 3); });
    const std::shared_ptr<QDEvent> event = makeEvent(0);
    ASSERT_EQ(event->set().getCode(), QDError::eNoError);
    scheduler.schedulePeriodicTask(failedRequirement, 10);
    scheduler.addTriggeredTask(JLambdaTask::make([](IScheduler*) { throw std::runtime_error("boom"); }),
                               event);
    scheduler.postTask(JLambdaTask::make([](IScheduler*) { throw 42; }));
    scheduler.postTask(recorder("after"));
    clock->advance(10);

    scheduler.runOnce(0);
    clock->advance(100);
    scheduler.runOnce(0);

    EXPECT_EQ(failedRequirement->runs(), 1);  // not queued again
    EXPECT_THAT(runs, ElementsAre("after"));
    // The log messages come in phase order. The third shows how a thrown value that is not an
    // exception is described.
    EXPECT_THAT(errorMessages(),
                ElementsAre("Timed task ended by an exception and was dropped: a failed requirement",
                            "Triggered task ended by an exception and was dropped: boom",
                            "Posted task ended by an exception and was dropped: an unknown exception"));
}

TEST_F(JSchedulerTest, DestructionReleasesQueuedTasksWithoutRunningThem) {
    auto scheduler = std::make_unique<JScheduler>(clock);
    const std::shared_ptr<QDEvent> event = makeEvent(0);
    const std::shared_ptr<JLambdaTask> timed = JLambdaTask::make();
    const std::shared_ptr<JLambdaTask> triggered = JLambdaTask::make();
    const std::shared_ptr<JLambdaTask> posted = JLambdaTask::make();
    scheduler->scheduleTask(timed, 0);
    scheduler->addTriggeredTask(triggered, event);
    scheduler->postTask(posted);

    // Destruction must release every queued task without running it: the timed task was due at
    // once, and the triggered one's event was never set.
    scheduler.reset();

    EXPECT_EQ(timed.use_count(), 1);
    EXPECT_EQ(triggered.use_count(), 1);
    EXPECT_EQ(posted.use_count(), 1);
    EXPECT_EQ(timed->runs() + triggered->runs() + posted->runs(), 0);
}

TEST_F(JSchedulerTest, DestructorsOfReleasedTasksMayUseTheSchedulerBeingDestroyed) {
    auto scheduler = std::make_unique<JScheduler>(clock);
    JScheduler* const raw = scheduler.get();
    const std::shared_ptr<JLambdaTask> timed = JLambdaTask::make();
    const std::shared_ptr<JLambdaTask> late = JLambdaTask::make();
    // Held only by the FIFO: its release removes a timed task and queues another one.
    auto probe = std::make_shared<DestructionProbe>([raw, timed, late] {
        raw->removeTask(timed);
        raw->postTask(late);
    });
    scheduler->scheduleTask(timed, 0);
    scheduler->scheduleTask(JLambdaTask::make(), 0);
    scheduler->postTask(JLambdaTask::make([probe](IScheduler*) {}));
    probe.reset();

    scheduler.reset();

    // Both the timed task removed during destruction and the task posted during it must end with
    // no reference left in the scheduler.
    EXPECT_EQ(timed.use_count(), 1);
    EXPECT_EQ(late.use_count(), 1);
}

TEST_F(JSchedulerTest, TaskReleasedAfterItsRunMayRemoveOtherTasks) {
    const std::shared_ptr<JLambdaTask> other = JLambdaTask::make();
    // The queue holds the last reference to the one-shot task, and so to the probe.
    auto probe = std::make_shared<DestructionProbe>([this, other] { scheduler.removeTask(other); });
    scheduler.scheduleTask(JLambdaTask::make([probe](IScheduler*) {}), 5);
    probe.reset();
    scheduler.scheduleTask(other, 5);
    scheduler.postTask(other);

    clock->advance(5);
    // The one-shot task and other are both due at 5, and the one-shot task comes first. It is
    // released after its run and before other's turn, so the probe removes other from the timed
    // queue and from the FIFO, and other never runs.
    scheduler.runOnce(0);

    EXPECT_EQ(other->runs(), 0);
    EXPECT_EQ(other.use_count(), 1);
}

}  // namespace
}  // namespace sockets::jscheduler
