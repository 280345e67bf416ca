/*
 * Drives a director on a real JScheduler with a fake clock, so time-outs fire only when a test
 * advances the clock and runs the scheduler. Scripted tasks and a recording listener write to one
 * shared event log. Each test checks the exact order of starts, cancels and listener calls,
 * including reports made from inside a task's start.
 */
#include "sockets/jscheduler/JParallelDirector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JTimeoutHelperTestPeer.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using EventLog = std::vector<std::string>;

// Records being started and cancelled; the test ends it, or onStart does inside start.
class ScriptedTask : public JParallelTaskBase {
public:
    ScriptedTask(std::string name, EventLog& log) : name_(std::move(name)), log_(log) {}

    // Logs before onStart runs, so an end or success reported from inside start appears after the
    // task's own start entry.
    void start(IScheduler* /*scheduler*/) override {
        log_.push_back(name_ + " start");
        if (onStart) {
            onStart(*this);
        }
    }
    void cancel() override { log_.push_back(name_ + " cancel"); }

    // Runs inside start, while the director is in the middle of its dispatch.
    std::function<void(ScriptedTask&)> onStart;

private:
    std::string name_;
    EventLog& log_;
};

class RecordingListener : public IParallelDirectorListener {
public:
    explicit RecordingListener(EventLog& log) : log_(log) {}

    void onParallelTasksFinished(bool decided) override {
        log_.push_back(decided ? "finished decided" : "finished undecided");
    }
    void onParallelTimeout() override { log_.push_back("timeout"); }
    void onParallelCapacityAvailable() override { log_.push_back("capacity"); }

private:
    EventLog& log_;
};

constexpr uint32_t kOverallTimeoutMs = 1000;

class JParallelDirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(capture.attach());
        ASSERT_EQ(JParallelDirector::create(director).getCode(), QDError::eNoError);
        JTimeoutHelperTestPeer::setClock(*director, clock);
        director->setListener(listener);
    }
    void TearDown() override { capture.detach(); }

    std::shared_ptr<ScriptedTask> addTask(const std::string& name) {
        auto task = std::make_shared<ScriptedTask>(name, log);
        director->addTask(task);
        return task;
    }

    void pass(uint64_t advanceMs) {
        clock->advance(advanceMs);
        // One scheduler round after moving the clock fires what is due by then: pass(999) does not
        // fire a 1000 ms time-out, and pass(1) after it does.
        scheduler.runOnce(0);
    }

    QDLogCapture capture;
    EventLog log;
    std::shared_ptr<JFakeSchedulerClock> clock = std::make_shared<JFakeSchedulerClock>();
    // Constructed from clock, declared after it, and declared before director so it is destroyed
    // after the director, whose destructor disarms its time-out on this scheduler.
    JScheduler scheduler{clock};
    std::shared_ptr<JParallelDirector> director;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>(log);
};

TEST_F(JParallelDirectorTest, LimitStartsTasksAsSlotsFreeUp) {
    director->setMaxConcurrent(2);
    std::vector<std::shared_ptr<ScriptedTask>> tasks;
    for (const char* name : {"t1", "t2", "t3", "t4", "t5"}) {
        tasks.push_back(addTask(name));
    }

    director->start(&scheduler, kOverallTimeoutMs);
    EXPECT_THAT(log, ElementsAre("t1 start", "t2 start"));
    EXPECT_TRUE(director->isFull());

    log.clear();
    tasks[0]->taskEnded();  // t3 takes the slot
    tasks[1]->taskEnded();  // t4 takes the slot
    tasks[2]->taskEnded();  // t5 takes the slot
    EXPECT_THAT(log, ElementsAre("t3 start", "t4 start", "t5 start"));

    log.clear();
    tasks[3]->taskEnded();  // nothing left to start: one slot free
    tasks[4]->taskEnded();
    // Under a limit of 2, t4 ending leaves t5 alone, so capacity is reported. t5 ending empties
    // the run and disarms the time-out, so the pass adds no timeout entry.
    pass(kOverallTimeoutMs);
    EXPECT_THAT(log, ElementsAre("capacity", "finished undecided"));
}

TEST_F(JParallelDirectorTest, FirstSuccessCancelsTheOthersAndDisarmsTheTimeout) {
    const auto first = addTask("t1");
    const auto second = addTask("t2");
    const auto third = addTask("t3");
    director->start(&scheduler, kOverallTimeoutMs);
    log.clear();

    // t2 decides: t1 and t3 are cancelled in running order and the time-out is disarmed. The later
    // reports come from tasks no longer running and are ignored.
    second->taskSucceeded();
    first->taskSucceeded();
    third->taskEnded();
    pass(kOverallTimeoutMs);

    EXPECT_THAT(log, ElementsAre("t1 cancel", "t3 cancel", "finished decided"));
}

TEST_F(JParallelDirectorTest, AllEndingWithoutSuccessFinishesUndecidedOnce) {
    const auto first = addTask("t1");
    const auto second = addTask("t2");
    director->start(&scheduler, kOverallTimeoutMs);
    log.clear();

    first->taskEnded();
    EXPECT_THAT(log, IsEmpty());
    second->taskEnded();
    // The repeated report is not found in the running list, so finished is logged only once.
    second->taskEnded();
    pass(kOverallTimeoutMs);

    EXPECT_THAT(log, ElementsAre("finished undecided"));
}

TEST_F(JParallelDirectorTest, StartWithoutTasksFinishesUndecidedAtOnce) {
    // With no task to start, dispatch reports finished inside start and disarms the time-out, so
    // the pass adds nothing.
    director->start(&scheduler, kOverallTimeoutMs);
    pass(kOverallTimeoutMs);

    EXPECT_THAT(log, ElementsAre("finished undecided"));
}

TEST_F(JParallelDirectorTest, TimeoutCancelsTheRunningTasks) {
    director->setMaxConcurrent(1);
    addTask("t1");
    addTask("t2");
    director->start(&scheduler, kOverallTimeoutMs);

    // 999 ms is not yet due; the next millisecond fires the time-out, which cancels t1. t2, held
    // back by the limit of 1, never starts.
    pass(kOverallTimeoutMs - 1);
    pass(1);

    EXPECT_THAT(log, ElementsAre("t1 start", "t1 cancel", "timeout"));
}

TEST_F(JParallelDirectorTest, TasksEndingOrDecidingInsideTheirStart) {
    addTask("ends")->onStart = [](ScriptedTask& task) { task.taskEnded(); };
    addTask("runs");
    addTask("decides")->onStart = [](ScriptedTask& task) { task.taskSucceeded(); };
    addTask("never started");

    // ends removes itself without a nested dispatch, runs keeps running, and decides stops the
    // director from inside its start, which cancels runs and reports. never started stays pending.
    director->start(&scheduler, kOverallTimeoutMs);

    EXPECT_THAT(log,
                ElementsAre("ends start", "runs start", "decides start", "runs cancel", "finished decided"));
}

TEST_F(JParallelDirectorTest, TaskEndingInsideItsStartCausesNoNestedDispatch) {
    addTask("t1")->onStart = [](ScriptedTask& task) { task.taskEnded(); };
    addTask("t2")->onStart = [](ScriptedTask& task) { task.taskEnded(); };

    director->start(&scheduler, kOverallTimeoutMs);

    // Each end inside start only removes its task; the single report comes after the loop, when
    // nothing runs.
    EXPECT_THAT(log, ElementsAre("t1 start", "t2 start", "finished undecided"));
}

TEST_F(JParallelDirectorTest, TaskThrowingFromStartIsDroppedAndLogged) {
    addTask("throws")->onStart = [](ScriptedTask&) { throw std::runtime_error("cannot start"); };
    const auto survivor = addTask("survivor");
    // The throwing task is taken back out of the running list and the exception is logged, so only
    // survivor keeps running.
    director->start(&scheduler, kOverallTimeoutMs);

    survivor->taskEnded();

    EXPECT_THAT(log, ElementsAre("throws start", "survivor start", "finished undecided"));
    ASSERT_FALSE(capture.records().empty());
    EXPECT_EQ(capture.records().back().message,
              "Parallel task start ended by an exception and was dropped: cannot start");
}

TEST_F(JParallelDirectorTest, TaskAddedFrontWhileRunningStartsBeforeOlderPendingTasks) {
    director->setMaxConcurrent(1);
    const auto running = addTask("t1");
    addTask("t2");
    director->start(&scheduler, kOverallTimeoutMs);

    // Queued first while t1 runs; the limit of 1 keeps it waiting, and t1's end starts it ahead of
    // t2.
    director->addTaskFront(std::make_shared<ScriptedTask>("urgent", log));
    running->taskEnded();

    EXPECT_THAT(log, ElementsAre("t1 start", "urgent start"));
}

TEST_F(JParallelDirectorTest, RestartAfterStopRunsNewTasksWithinTheFirstBudget) {
    addTask("t1");
    director->start(&scheduler, kOverallTimeoutMs);
    pass(400);
    // Cancels t1 without telling the listener.
    director->stop();
    EXPECT_THAT(log, ElementsAre("t1 start", "t1 cancel"));

    log.clear();
    addTask("t2");
    // The re-armed time-out gets the 600 ms left of the first 1000, and the new task starts at
    // once.
    director->restartTimeout();
    EXPECT_EQ(director->getRemainingTime(), kOverallTimeoutMs - 400);
    pass(kOverallTimeoutMs - 400 - 1);
    EXPECT_THAT(log, ElementsAre("t2 start"));
    pass(1);
    EXPECT_THAT(log, ElementsAre("t2 start", "t2 cancel", "timeout"));
}

TEST_F(JParallelDirectorTest, RestartWhileTasksRunDoesNothing) {
    addTask("t1");
    director->start(&scheduler, kOverallTimeoutMs);
    pass(400);

    addTask("t2");
    // t1 still runs, so t2 is not started and the deadline keeps its 600 ms.
    director->restartTimeout();

    EXPECT_THAT(log, ElementsAre("t1 start"));
    EXPECT_EQ(director->getRemainingTime(), kOverallTimeoutMs - 400);
}

TEST_F(JParallelDirectorTest, RestartAfterTheBudgetIsSpentTimesOutAtTheNextPass) {
    addTask("t1")->onStart = [](ScriptedTask& task) { task.taskEnded(); };
    director->start(&scheduler, kOverallTimeoutMs);
    // The clock passes the deadline with no scheduler round in between.
    clock->advance(kOverallTimeoutMs + 5);

    addTask("t2");
    // 0 ms remain, so the re-armed time-out is due at once and fires on the next round, after t2
    // has started.
    director->restartTimeout();
    pass(0);

    EXPECT_THAT(log, ElementsAre("t1 start", "finished undecided", "t2 start", "t2 cancel", "timeout"));
}

TEST_F(JParallelDirectorTest, SlotQueries) {
    struct Case {
        uint32_t limit;
        int running;
        int pending;
        bool hasLimit;
        bool hasFreeSlot;
        bool isFull;
    };
    // The third case: 1 running plus 2 pending reach the limit of 3, so there is no free slot, yet
    // with 1 running the director is not full.
    const Case cases[] = {
        {0, 3, 3, false, true, false},
        {3, 1, 1, true, true, false},
        {3, 1, 2, true, false, false},
        {3, 3, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "limit " << c.limit << ", running " << c.running << ", pending " << c.pending);
        std::shared_ptr<JParallelDirector> local;
        ASSERT_EQ(JParallelDirector::create(local).getCode(), QDError::eNoError);
        // With no limit at start, every "running" task starts; the limit set afterwards only
        // shapes the queries, and the tasks added after it stay pending.
        local->setMaxConcurrent(0);
        for (int i = 0; i < c.running; ++i) {
            local->addTask(std::make_shared<ScriptedTask>("running", log));
        }
        local->start(&scheduler, kOverallTimeoutMs);
        local->setMaxConcurrent(c.limit);
        for (int i = 0; i < c.pending; ++i) {
            local->addTask(std::make_shared<ScriptedTask>("pending", log));
        }

        EXPECT_EQ(local->hasLimit(), c.hasLimit);
        EXPECT_EQ(local->hasFreeSlot(), c.hasFreeSlot);
        EXPECT_EQ(local->isFull(), c.isFull);
        // Disarms this director's time-out before it is released, since every case shares the one
        // scheduler.
        local->stop();
    }
}

TEST_F(JParallelDirectorTest, TasksOutliveTheirDirectorQuietly) {
    const auto task = addTask("t1");
    director->start(&scheduler, kOverallTimeoutMs);
    EXPECT_EQ(task->getDirector(), director);

    // The director is destroyed here, as getDirector later shows; t1 is released without a cancel.
    director.reset();
    // With no director left, both reports do nothing.
    task->taskSucceeded();
    task->taskEnded();
    pass(kOverallTimeoutMs);

    EXPECT_EQ(task->getDirector(), nullptr);
    EXPECT_EQ(task->getRemainingTime(), 0u);
    EXPECT_THAT(log, ElementsAre("t1 start"));
}

}  // namespace
}  // namespace sockets::jscheduler
