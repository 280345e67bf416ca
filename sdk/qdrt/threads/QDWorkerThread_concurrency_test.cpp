/*
 * Exercises the worker thread from a test thread: tasks posted before and after start, flushes,
 * waits for single tasks, stop requests, a task's onFailure ending the worker, and destruction,
 * including destruction by the worker itself in onThreadExit. The test holds its tasks by shared
 * pointer, so it can still read their results and done events after the worker has moved on.
 * Events hold a task's body in place so the test can observe the worker while that task is being
 * run. Each test reads shared data only after a flush, a join or such an event.
 */
#include "qdrt/threads/QDWorkerThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/QDEmptyTask.h"
#include "qdrt/threads/testing/QDThreadTesting.h"

namespace {

// Makes a task that appends value to order on the worker thread; order is captured by reference,
// so it must outlive the task's run, and the tests read it only after a flush.
std::shared_ptr<QDFunctionTask> appending(std::vector<int>& order, int value) {
    return std::make_shared<QDFunctionTask>("append", value, [&order, value](QDThread*) {
        order.push_back(value);
        return QDResult(QDError::eNoError);
    });
}

TEST(QDWorkerThreadConcurrency, QueueBeforeStart) {
    QDWorkerThread worker("QDWorkerThreadTest.queue", 3);
    QDTaskPtr last;
    // An empty queue has no last task to hand out.
    EXPECT_EQ(worker.peekLast(last).getCode(), QDError::eNotFound);
    auto first = std::make_shared<QDEmptyTask>("first", 1);
    auto second = std::make_shared<QDEmptyTask>("second", 2);
    ASSERT_EQ(worker.post(first).getCode(), QDError::eNoError);
    ASSERT_EQ(worker.post(second).getCode(), QDError::eNoError);
    EXPECT_EQ(worker.getQueueSize(), 2u);
    EXPECT_EQ(worker.peekLast(last).getCode(), QDError::eNoError);
    EXPECT_EQ(last, second);
    // No queued task has identifier 7; task 2 is queued but never runs on an unstarted worker, so
    // a zero wait for it times out.
    EXPECT_EQ(worker.waitForTask(7, 0).getCode(), QDError::eNotFound);
    EXPECT_EQ(worker.waitForTask(2, 0).getCode(), QDError::eTimeout);
    // Never started.
    EXPECT_EQ(worker.flush(0, true).getCode(), QDThreadError::eNotRunning);
    // Without failIfNotStarted the flush marker is queued behind tasks that never run, so the wait
    // can only end on the time-out.
    EXPECT_EQ(worker.flush(5, false).getCode(), QDError::eTimeout);
}

TEST(QDWorkerThreadConcurrency, PostAfterTheStopRequestIsRefused) {
    QDWorkerThread worker("QDWorkerThreadTest.stopped", 3);
    // A stop request on a worker that was never started still takes effect: later posts and
    // flushes are refused.
    ASSERT_EQ(worker.requestStop().getCode(), QDError::eNoError);
    auto task = std::make_shared<QDEmptyTask>("late", 1);
    EXPECT_EQ(worker.post(task).getCode(), QDThreadError::eNotRunning);
    EXPECT_EQ(worker.getQueueSize(), 0u);
    // Refused at once instead of waiting forever, since the flush marker would never run.
    EXPECT_EQ(worker.flush(QDSync::kWaitForever, false).getCode(), QDThreadError::eNotRunning);
}

TEST(QDWorkerThreadConcurrency, RunsTasksInPostingOrderAndFlushWaitsForThem) {
    QDWorkerThread worker("QDWorkerThreadTest.order", 3);
    std::vector<int> order;
    // Task 1 is queued before start and tasks 2 to 20 while the worker runs; all of them run in
    // the one posting order.
    ASSERT_EQ(worker.post(appending(order, 1)).getCode(), QDError::eNoError);
    ASSERT_EQ(worker.start().getCode(), QDError::eNoError);
    for (int value = 2; value <= 20; ++value) {
        ASSERT_EQ(worker.post(appending(order, value)).getCode(), QDError::eNoError);
    }
    ASSERT_EQ(worker.flush(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    std::vector<int> expected;
    for (int value = 1; value <= 20; ++value) {
        expected.push_back(value);
    }
    EXPECT_EQ(order, expected);
    // After stopAndWait the body has ended, and a later join still succeeds.
    EXPECT_EQ(worker.stopAndWait().getCode(), QDError::eNoError);
    EXPECT_EQ(worker.isRunning().getCode(), QDStatus::eNo);
    EXPECT_EQ(worker.join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
}

TEST(QDWorkerThreadConcurrency, WaitForTaskAndTheTaskNameWhileItRuns) {
    QDWorkerThread worker("QDWorkerThreadTest.names", 3);
    QDEvent gate("gate", QDEvent::kManualReset, 0);
    std::string runningName;
    // Records the worker thread's name while this task runs, then blocks until the test sets the
    // gate.
    auto blocked = std::make_shared<QDFunctionTask>("blocked", 5, [&](QDThread*) {
        QDShortString name;
        EXPECT_TRUE(QDLogger::getThreadName(name));
        runningName = name.c_str();
        return gate.wait(QDSync::kWaitForever);
    });
    ASSERT_EQ(worker.post(blocked).getCode(), QDError::eNoError);
    ASSERT_EQ(worker.start().getCode(), QDError::eNoError);
    // Still queued while it runs.
    EXPECT_EQ(worker.waitForTask(5, 0).getCode(), QDError::eTimeout);
    EXPECT_EQ(worker.getQueueSize(), 1u);
    ASSERT_EQ(gate.set().getCode(), QDError::eNoError);
    QDResult waited = worker.waitForTask(5, QDSync::kWaitForever);
    // Either it was still queued and the wait saw it end, or it was already gone.
    EXPECT_TRUE(waited.getCode() == QDError::eNoError || waited.getCode() == QDError::eNotFound);
    ASSERT_EQ(worker.flush(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    // While a task runs, the thread's name is the worker's name followed by the task's name and
    // identifier.
    EXPECT_EQ(runningName, "QDWorkerThreadTest.names(blocked)(5)");
    // The flush marker signals its end before the worker unqueues it: only a stopped worker has an empty
    // queue for certain.
    ASSERT_EQ(worker.stopAndWait().getCode(), QDError::eNoError);
    EXPECT_EQ(worker.getQueueSize(), 0u);
}

TEST(QDWorkerThreadConcurrency, OnFailureCanEndTheWorker) {
    struct Case {
        uint32_t action;
        QDResultCode threadResult;
    };
    // kEndWithTaskResult ends the worker with the failing task's own result, eNotFound;
    // kEndWithSuccess ends it with eNoError.
    const Case cases[] = {
        {QDTask::kEndWithTaskResult, QDError::eNotFound},
        {QDTask::kEndWithSuccess, QDError::eNoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QDWorkerThread worker("QDWorkerThreadTest.failure", 3);
        auto failing = std::make_shared<QDFunctionTask>(
            "failing", 1, [](QDThread*) { return QDResult(QDError::eNotFound); });
        // With an action set, the QDFunctionTask's onFailure answers that action instead of the
        // default one.
        failing->setAction(c.action);
        auto after = std::make_shared<QDEmptyTask>("after", 2);
        ASSERT_EQ(worker.post(failing).getCode(), QDError::eNoError);
        ASSERT_EQ(worker.post(after).getCode(), QDError::eNoError);
        ASSERT_EQ(worker.start().getCode(), QDError::eNoError);
        ASSERT_EQ(worker.join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
        EXPECT_EQ(worker.getResult().getCode(), c.threadResult);
        EXPECT_EQ(failing->getResult().getCode(), QDError::eNotFound);
        // The task after the failing one never ran, so its result stays eIncomplete, and one task
        // is left queued.
        EXPECT_EQ(after->getResult().getCode(), QDError::eIncomplete);
        EXPECT_EQ(worker.getQueueSize(), 1u);
        // The thread has ended: the flush marker and later tasks would never run.
        EXPECT_EQ(worker.flush(QDSync::kWaitForever, true).getCode(), QDThreadError::eNotRunning);
        EXPECT_EQ(worker.post(std::make_shared<QDEmptyTask>("late", 3)).getCode(),
                  QDThreadError::eNotRunning);
    }
}

TEST(QDWorkerThreadConcurrency, StopLeavesQueuedTasksUnrun) {
    QDWorkerThread worker("QDWorkerThreadTest.stop", 3);
    QDEvent inside("inside", QDEvent::kManualReset, 0);
    QDEvent gate("gate", QDEvent::kManualReset, 0);
    auto running = std::make_shared<QDFunctionTask>("running", 1, [&](QDThread*) {
        EXPECT_EQ(inside.set().getCode(), QDError::eNoError);
        return gate.wait(QDSync::kWaitForever);
    });
    auto queued = std::make_shared<QDEmptyTask>("queued", 2);
    ASSERT_EQ(worker.post(running).getCode(), QDError::eNoError);
    ASSERT_EQ(worker.post(queued).getCode(), QDError::eNoError);
    ASSERT_EQ(worker.start().getCode(), QDError::eNoError);
    // Waiting for inside makes sure the first task is being run before the stop request, so the
    // stop falls between the two tasks.
    ASSERT_EQ(inside.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    ASSERT_EQ(worker.requestStop().getCode(), QDError::eNoError);
    ASSERT_EQ(gate.set().getCode(), QDError::eNoError);
    ASSERT_EQ(worker.join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    EXPECT_EQ(running->getResult().getCode(), QDError::eNoError);
    // The queued task was never run: its result stays eIncomplete and its done event is never set.
    EXPECT_EQ(queued->getResult().getCode(), QDError::eIncomplete);
    EXPECT_EQ(queued->getDoneEvent().test().getCode(), QDStatus::eNo);
}

TEST(QDWorkerThreadConcurrency, DestroyingARunningWorkerStopsItFirst) {
    QDEvent started("started", QDEvent::kManualReset, 0);
    {
        QDWorkerThread worker("QDWorkerThreadTest.destroyed", 3);
        auto signalling =
            std::make_shared<QDFunctionTask>("signalling", 1, [&](QDThread*) { return started.set(); });
        ASSERT_EQ(worker.post(signalling).getCode(), QDError::eNoError);
        ASSERT_EQ(worker.start().getCode(), QDError::eNoError);
        // The body is still running when worker leaves scope; the destructor has to request the
        // stop and wait before the members go away.
        ASSERT_EQ(started.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    }
}

// A worker that deletes itself when it ends.
class SelfDeletingWorker : public QDWorkerThread {
public:
    SelfDeletingWorker() : QDWorkerThread("QDWorkerThreadTest.self deleting", 3) {}

    // Runs on the worker's own thread after the body, so the destructor runs there too and must
    // not join the thread it is on.
    void onThreadExit() override { delete this; }
};

TEST(QDWorkerThreadConcurrency, WorkerCanDeleteItselfWhenItEnds) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    // Allocated on the heap and never deleted by the test: onThreadExit deletes it.
    auto* worker = new SelfDeletingWorker();
    // The only task requests the stop from inside the worker, which ends the body after that task.
    ASSERT_EQ(worker
                  ->post(std::make_shared<QDFunctionTask>(
                      "stop", 1, [](QDThread* thread) { return thread->requestStop(); }))
                  .getCode(),
              QDError::eNoError);
    ASSERT_EQ(worker->start().getCode(), QDError::eNoError);

    const std::string deleted = "Thread \"QDWorkerThreadTest.self deleting\" deleting itself.";
    // The log message is the only sign that the deletion has run, so the test polls the captured
    // records until it appears.
    qdWaitUntil([&] {
        for (const QDLogCapture::Record& record : log.records()) {
            if (record.message == deleted) {
                return true;
            }
        }
        return false;
    });
    // The destructor did not try to join the thread it runs on.
    for (const QDLogCapture::Record& record : log.records()) {
        EXPECT_LT(record.level, QDLogLevel::eError) << record.message;
    }
}

}  // namespace
