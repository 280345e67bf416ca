/*
 * Runs JInterThreadTask work through a real JScheduler and its pools on real threads. ProbeTask
 * marks, on a pool worker, that it started and finished, and optionally blocks on a release
 * signal. Its completion, on the scheduler's thread, records the result it saw and counts its
 * runs. The test thread drives the scheduler with runOnce, so completion fields are read without
 * locking. Worker-side facts are read only after a JTestSignal wait or a qdWaitUntil poll. The
 * test peers expose the pools so that tests can look at workers or stop a pool.
 */
#include "sockets/jscheduler/JInterThreadTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDSync.h"
#include "qdrt/threads/testing/QDDynamicThreadPoolTestPeer.h"
#include "qdrt/threads/testing/QDThreadTesting.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JSchedulerTestPeer.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {
namespace {

using ::testing::StartsWith;

// The number of workers the eleven-task test expects from a scheduler whose inter-thread pool was
// not configured.
constexpr size_t kInterThreadWorkers = 10;

// Work that waits for its release (when it has one) and answers a given result; its completion
// records where it ran and what it saw.
class ProbeTask : public JInterThreadTask {
public:
    explicit ProbeTask(QDResult answer, std::shared_ptr<JTestSignal> release = nullptr)
        : answer_(std::move(answer)), release_(std::move(release)) {}

    QDResult executeInThread() override {
        workerThread = std::this_thread::get_id();
        started.set();
        // started is set before blocking, so a test knows that a worker has taken the task while
        // it still holds that worker.
        if (release_ != nullptr) {
            release_->wait();
        }
        // finished is set before the answer returns to run, which then stores it and sets the
        // trigger.
        finished.set();
        return answer_;
    }

    void executeTask(IScheduler* /*scheduler*/) override {
        completionThread = std::this_thread::get_id();
        seen = getResult();
        ++completions;
    }

    JTestSignal started;
    JTestSignal finished;
    std::thread::id workerThread;      // written before finished is set
    std::thread::id completionThread;  // on the scheduler's thread
    QDResult seen;                     // on the scheduler's thread
    int completions = 0;               // on the scheduler's thread

private:
    const QDResult answer_;
    const std::shared_ptr<JTestSignal> release_;
};

// A pass may end without this task's completion, so passes repeat until the count is reached; each
// pass blocks until something wakes the scheduler.
void runUntilCompleted(JScheduler& scheduler, const ProbeTask& task, int completions) {
    while (task.completions < completions) {
        scheduler.runOnce(QDSync::kWaitForever);
    }
}

TEST(JInterThreadTaskConcurrency, CompletionRunsOnTheSchedulerThreadWithTheWorkersResult) {
    JScheduler scheduler;
    const auto task = std::make_shared<ProbeTask>(QDResult(QDError::eIOError, "disk gone"));

    scheduler.runInterThreadTask(task);
    runUntilCompleted(scheduler, *task, 1);

    EXPECT_NE(task->workerThread, std::this_thread::get_id());
    EXPECT_EQ(task->completionThread, std::this_thread::get_id());
    EXPECT_EQ(task->seen.getCode(), QDError::eIOError);
    EXPECT_STREQ(task->seen.getText(), "disk gone");
    // A non-waiting pass with the trigger still set: a second completion would show up here.
    scheduler.runOnce(0);
    EXPECT_EQ(task->completions, 1);  // the trigger stays set, the completion ran once
}

TEST(JInterThreadTaskConcurrency, CancelledTaskNeverCompletesAndTheSchedulerWaitsForItsWorker) {
    auto scheduler = std::make_unique<JScheduler>();
    const auto release = std::make_shared<JTestSignal>();
    const auto task = std::make_shared<ProbeTask>(QDResult(QDError::eNoError), release);
    scheduler->runInterThreadTask(task);
    ASSERT_TRUE(task->started.wait());

    // Cancelling while the worker is blocked; destroying the scheduler waits for that worker, so
    // destruction runs on another thread and the release lets it end.
    scheduler->cancelInterThreadTask(task);
    std::thread destroyer([&scheduler] { scheduler.reset(); });
    release->set();
    destroyer.join();

    // The worker ran to its end, yet the cancelled task's completion never ran.
    EXPECT_TRUE(task->finished.isSet());
    EXPECT_EQ(task->completions, 0);
}

TEST(JInterThreadTaskConcurrency, CancelledTaskStaysSilentInLaterPasses) {
    JScheduler scheduler;
    const auto release = std::make_shared<JTestSignal>();
    const auto task = std::make_shared<ProbeTask>(QDResult(QDError::eNoError), release);
    scheduler.runInterThreadTask(task);
    ASSERT_TRUE(task->started.wait());

    scheduler.cancelInterThreadTask(task);
    release->set();
    ASSERT_TRUE(task->finished.wait());
    // This waits until complete has set the trigger, so the following pass sees a set event and
    // must still run nothing.
    qdWaitUntil([&] { return task->getEvent()->test().getCode() == QDStatus::eYes; });
    scheduler.runOnce(0);

    EXPECT_EQ(task->completions, 0);
}

TEST(JInterThreadTaskConcurrency, EleventhBlockedTaskWaitsForOneOfTheTenWorkers) {
    JScheduler scheduler;
    std::vector<std::shared_ptr<JTestSignal>> releases;
    std::vector<std::shared_ptr<ProbeTask>> tasks;
    // i runs from 0 to 10, giving eleven blocked tasks for ten workers.
    for (size_t i = 0; i <= kInterThreadWorkers; ++i) {
        releases.push_back(std::make_shared<JTestSignal>());
        tasks.push_back(std::make_shared<ProbeTask>(QDResult(QDError::eNoError), releases.back()));
        scheduler.runInterThreadTask(tasks.back());
    }
    const auto startedCount = [&] {
        size_t started = 0;
        for (const auto& task : tasks) {
            started += task->started.isSet() ? 1 : 0;
        }
        return started;
    };
    // The tenth start means every worker is blocked; the eleventh task is left waiting in the
    // queue.
    qdWaitUntil([&] { return startedCount() == kInterThreadWorkers; });

    QDDynamicThreadPool* pool = JSchedulerTestPeer::interThreadPool(scheduler);
    ASSERT_NE(pool, nullptr);
    for (size_t slot = 0; slot < kInterThreadWorkers; ++slot) {
        EXPECT_NE(QDDynamicThreadPoolTestPeer::worker(*pool, slot), nullptr) << slot;
    }
    // Tasks leave the pool's queue in posting order: the last one is the one still waiting.
    EXPECT_FALSE(tasks.back()->started.isSet());
    // Releasing the first task frees its worker, which must then take the eleventh task.
    releases.front()->set();
    ASSERT_TRUE(tasks.back()->started.wait());

    for (const auto& release : releases) {
        release->set();
    }
    // Each completion runs here on the test thread, one pass loop per task.
    for (const auto& task : tasks) {
        runUntilCompleted(scheduler, *task, 1);
    }
}

TEST(JInterThreadTaskConcurrency, ConfiguredPoolEndsWorkersAfterItsIdleTime) {
    JScheduler scheduler;
    scheduler.configureInterThreadPool(QDString("ShortIdle"), 0, 2, 1);
    const auto first = std::make_shared<ProbeTask>(QDResult(QDError::eNoError));
    const auto second = std::make_shared<ProbeTask>(QDResult(QDError::eNoError));
    scheduler.runInterThreadTask(first);
    scheduler.runInterThreadTask(second);
    runUntilCompleted(scheduler, *first, 1);
    runUntilCompleted(scheduler, *second, 1);

    QDDynamicThreadPool* pool = JSchedulerTestPeer::interThreadPool(scheduler);
    ASSERT_NE(pool, nullptr);
    // Polls until neither of the first two slots holds a running worker; an empty slot counts as
    // ended.
    qdWaitUntil([&] {
        for (size_t slot = 0; slot < 2; ++slot) {
            QDDynamicPoolWorkerThread* worker = QDDynamicThreadPoolTestPeer::worker(*pool, slot);
            if (worker != nullptr && worker->isRunning().getCode() == QDStatus::eYes) {
                return false;
            }
        }
        return true;
    });
}

TEST(JInterThreadTaskConcurrency, RefusedWorkCompletesWithTheRefusal) {
    JScheduler scheduler;
    const auto first = std::make_shared<ProbeTask>(QDResult(QDError::eNoError));
    scheduler.runInterThreadTask(first);
    runUntilCompleted(scheduler, *first, 1);
    // Stopping the pool after one task has run makes it refuse the next submission.
    ASSERT_EQ(JSchedulerTestPeer::interThreadPool(scheduler)->stop().getCode(), QDError::eNoError);
    const auto refused = std::make_shared<ProbeTask>(QDResult(QDError::eNoError));

    scheduler.runInterThreadTask(refused);
    runUntilCompleted(scheduler, *refused, 1);

    // Refused work never reaches executeInThread, yet its completion still runs, with the refusal
    // (eSomeError and a location) as its result.
    EXPECT_FALSE(refused->started.isSet());
    EXPECT_EQ(refused->seen.getCode(), QDError::eSomeError);
    EXPECT_THAT(refused->seen.getText(), StartsWith("Error returned at "));
}

TEST(JInterThreadTaskConcurrency, NotifyTasksRunOneAtATimeInPostingOrder) {
    JScheduler scheduler;
    const auto release = std::make_shared<JTestSignal>();
    const auto secondDone = std::make_shared<JTestSignal>();
    std::atomic<bool> firstFinished{false};
    std::atomic<bool> firstFinishedBeforeSecond{false};
    std::thread::id secondThread;
    // The first notify task blocks until released, so the second is posted while the first is
    // still running.
    const auto first = std::make_shared<QDFunctionTask>("first", 1, [&](QDThread*) {
        release->wait();
        firstFinished = true;
        return QDResult(QDError::eNoError);
    });
    const auto second = std::make_shared<QDFunctionTask>("second", 2, [&](QDThread*) {
        // true only if the second began after the first had finished, that is, one at a time and
        // in posting order.
        firstFinishedBeforeSecond = firstFinished.load();
        secondThread = std::this_thread::get_id();
        secondDone->set();
        return QDResult(QDError::eNoError);
    });

    scheduler.runNotifyTask(first);
    scheduler.runNotifyTask(second);
    release->set();
    ASSERT_TRUE(secondDone->wait());

    EXPECT_TRUE(firstFinishedBeforeSecond);
    // secondThread is read only after secondDone was set, and it shows that the task ran on a pool
    // thread, not the test thread.
    EXPECT_NE(secondThread, std::this_thread::get_id());
    EXPECT_NE(JSchedulerTestPeer::notifyPool(scheduler), nullptr);
}

}  // namespace
}  // namespace sockets::jscheduler
