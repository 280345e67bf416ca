#include "qdrt/threads/QDDynamicThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/threads/ThreadId.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDDynamicPoolWorkerThread.h"
#include "qdrt/threads/QDEmptyTask.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSyncList.h"
#include "qdrt/threads/testing/QDDynamicThreadPoolTestPeer.h"
#include "qdrt/threads/testing/QDThreadTesting.h"

namespace {

// A task that notes the name and kernel id of the thread it runs on.
std::shared_ptr<QDFunctionTask> noting(const char* name, int32_t id, std::string& threadName,
                                       uint64_t& threadId) {
    return std::make_shared<QDFunctionTask>(name, id, [&threadName, &threadId](QDThread*) {
        QDShortString current;
        EXPECT_TRUE(QDLogger::getThreadName(current));
        threadName = current.c_str();
        threadId = platform::threads::currentThreadId();
        return QDResult(QDError::eNoError);
    });
}

// Sets its event once the thread it belongs to has ended, after the last step of the thread's
// body: a thread-local object goes only when its thread exits. The event is shared, so that a test
// that wakes on it may let it go while the set is still returning.
struct ThreadEndSignal {
    ~ThreadEndSignal() {
        if (ended != nullptr) {
            EXPECT_EQ(ended->set().getCode(), QDError::eNoError);
        }
    }
    std::shared_ptr<QDEvent> ended;
};
thread_local ThreadEndSignal tThreadEnd;

TEST(QDDynamicThreadPoolConcurrency, AddedWorkerRetiresAndItsSlotIsReused) {
    // Idle time 0: an added worker retires as soon as it finds the queue empty.
    QDDynamicThreadPool pool("QDPoolTest.retire", 0, 1, 0);
    EXPECT_EQ(QDDynamicThreadPoolTestPeer::worker(pool, 0), nullptr);

    std::string firstName;
    uint64_t firstId = 0;
    auto first = noting("first", 7, firstName, firstId);
    ASSERT_EQ(pool.post(first).getCode(), QDError::eNoError);
    ASSERT_EQ(first->getDoneEvent().wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    EXPECT_EQ(firstName, "QDPoolTest.retire(1)(first)(7)");
    QDDynamicPoolWorkerThread* retired = QDDynamicThreadPoolTestPeer::worker(pool, 0);
    ASSERT_NE(retired, nullptr);
    EXPECT_TRUE(retired->mayRetire());
    ASSERT_EQ(QDSync::waitSingle(retired, QDSync::kWaitForever).getCode(), QDError::eNoError);
    EXPECT_TRUE(retired->isStopRequested());

    std::string secondName;
    uint64_t secondId = 0;
    auto second = noting("second", 8, secondName, secondId);
    ASSERT_EQ(pool.post(second).getCode(), QDError::eNoError);
    ASSERT_EQ(second->getDoneEvent().wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    EXPECT_EQ(secondName, "QDPoolTest.retire(1)(second)(8)");
    EXPECT_NE(secondId, firstId);
    EXPECT_EQ(pool.stop().getCode(), QDError::eNoError);
}

TEST(QDDynamicThreadPoolConcurrency, PermanentWorkersStay) {
    QDDynamicThreadPool pool("QDPoolTest.permanent", 1, 1, 0);
    QDDynamicPoolWorkerThread* worker = QDDynamicThreadPoolTestPeer::worker(pool, 0);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(worker->mayRetire());
    std::string name;
    uint64_t firstId = 0;
    uint64_t secondId = 0;
    auto first = noting("first", 1, name, firstId);
    ASSERT_EQ(pool.post(first).getCode(), QDError::eNoError);
    ASSERT_EQ(first->getDoneEvent().wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    // Idle again, and still there.
    qdWaitUntil([&] { return QDDynamicThreadPoolTestPeer::idleCount(pool) == 1; });
    EXPECT_EQ(QDDynamicThreadPoolTestPeer::worker(pool, 0), worker);
    auto second = noting("second", 2, name, secondId);
    ASSERT_EQ(pool.post(second).getCode(), QDError::eNoError);
    ASSERT_EQ(second->getDoneEvent().wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    EXPECT_EQ(secondId, firstId);
    EXPECT_EQ(pool.stop().getCode(), QDError::eNoError);
}

// A worker a post has woken is still idle until it takes its task: posts that come before it can
// do so add no worker while the woken ones will serve every queued task.
TEST(QDDynamicThreadPoolConcurrency, WokenWorkersCountAsIdleUntilTheyTakeTheirTask) {
    QDDynamicThreadPool pool("QDPoolTest.woken", 2, 3, 30);
    qdWaitUntil([&] { return QDDynamicThreadPoolTestPeer::idleCount(pool) == 2; });
    std::vector<std::shared_ptr<QDEmptyTask>> tasks;
    {
        QDMutexLock held(QDDynamicThreadPoolTestPeer::mutex(pool));
        for (int i = 0; i < 2; ++i) {
            tasks.push_back(std::make_shared<QDEmptyTask>("empty", i));
            ASSERT_EQ(pool.post(tasks.back()).getCode(), QDError::eNoError);
        }
        EXPECT_EQ(QDDynamicThreadPoolTestPeer::worker(pool, 2), nullptr);
    }
    for (const std::shared_ptr<QDEmptyTask>& task : tasks) {
        ASSERT_EQ(task->getDoneEvent().wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    }
    EXPECT_EQ(pool.stop().getCode(), QDError::eNoError);
}

TEST(QDDynamicThreadPoolConcurrency, TasksWaitForABusyPoolAndNeverMeetOnFailure) {
    QDDynamicThreadPool pool("QDPoolTest.busy", 0, 2, 30);
    QDEvent gate("gate", QDEvent::kManualReset, 0);
    std::vector<std::unique_ptr<QDEvent>> started;
    std::vector<std::shared_ptr<QDFunctionTask>> tasks;
    for (int i = 0; i < 3; ++i) {
        started.push_back(std::make_unique<QDEvent>("started", QDEvent::kManualReset, 0));
        QDEvent* mine = started.back().get();
        tasks.push_back(std::make_shared<QDFunctionTask>("blocking", i, [mine, &gate](QDThread*) {
            EXPECT_EQ(mine->set().getCode(), QDError::eNoError);
            EXPECT_EQ(gate.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
            return QDResult(QDStatus::eYes);
        }));
        tasks.back()->setAction(QDTask::kEndWithTaskResult);
        ASSERT_EQ(pool.post(tasks.back()).getCode(), QDError::eNoError);
    }
    // Two workers at most: two tasks run, the third waits in the queue.
    QDSyncList firstTwo;
    ASSERT_EQ(firstTwo.add(started[0].get(), nullptr).getCode(), QDError::eNoError);
    ASSERT_EQ(firstTwo.add(started[1].get(), nullptr).getCode(), QDError::eNoError);
    ASSERT_EQ(firstTwo.wait(QDSync::kWaitForever, true, nullptr).getCode(), QDError::eNoError);
    EXPECT_NE(QDDynamicThreadPoolTestPeer::worker(pool, 1), nullptr);
    EXPECT_EQ(started[2]->test().getCode(), QDStatus::eNo);

    ASSERT_EQ(gate.set().getCode(), QDError::eNoError);
    for (const std::shared_ptr<QDFunctionTask>& task : tasks) {
        ASSERT_EQ(task->getDoneEvent().wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
        EXPECT_EQ(task->getResult().getCode(), QDStatus::eYes);
        EXPECT_EQ(task->failures, 0);
    }
    EXPECT_EQ(pool.stop().getCode(), QDError::eNoError);
}

// Posts from several threads at once, while workers are added and wait: each wake goes to one idle
// worker, so a lost or doubled one would leave a task unrun (the wait below never ends) or run one
// twice.
TEST(QDDynamicThreadPoolConcurrency, PostsFromManyThreadsRunEachTaskOnce) {
    constexpr int kPosters = 4;
    constexpr int kTasksEach = 300;
    QDDynamicThreadPool pool("QDPoolTest.posters", 1, 3, 30);
    std::atomic<int> runs{0};
    std::vector<std::shared_ptr<QDFunctionTask>> tasks;
    for (int i = 0; i < kPosters * kTasksEach; ++i) {
        tasks.push_back(std::make_shared<QDFunctionTask>("counted", i, [&runs](QDThread*) {
            runs.fetch_add(1);
            return QDResult(QDError::eNoError);
        }));
    }
    std::vector<std::thread> posters;
    for (int poster = 0; poster < kPosters; ++poster) {
        posters.emplace_back([&pool, &tasks, poster] {
            for (int i = poster * kTasksEach; i < (poster + 1) * kTasksEach; ++i) {
                EXPECT_EQ(pool.post(tasks[static_cast<size_t>(i)]).getCode(), QDError::eNoError);
            }
        });
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    for (const std::shared_ptr<QDFunctionTask>& task : tasks) {
        ASSERT_EQ(task->getDoneEvent().wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    }
    EXPECT_EQ(runs.load(), kPosters * kTasksEach);
    EXPECT_EQ(pool.stop().getCode(), QDError::eNoError);
}

TEST(QDDynamicThreadPoolConcurrency, PostAfterStopIsRefused) {
    QDDynamicThreadPool pool("QDPoolTest.stopped", 1, 3, 30);
    EXPECT_EQ(pool.stop().getCode(), QDError::eNoError);
    auto task = std::make_shared<QDEmptyTask>("late", 1);
    EXPECT_EQ(pool.post(task).getCode(), QDError::eSomeError);
    EXPECT_EQ(task->getDoneEvent().wait(0).getCode(), QDError::eTimeout);
    EXPECT_EQ(task->getResult().getCode(), QDError::eIncomplete);
}

TEST(QDDynamicThreadPoolConcurrency, DestroyedWithoutStopEndsItsWorkers) {
    QDEvent done("done", QDEvent::kManualReset, 0);
    {
        QDDynamicThreadPool pool("QDPoolTest.unstopped", 1, 2, 30);
        auto task = std::make_shared<QDFunctionTask>("signalling", 1, [&](QDThread*) { return done.set(); });
        ASSERT_EQ(pool.post(task).getCode(), QDError::eNoError);
        ASSERT_EQ(done.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    }
}

// A task may drop the pool's last owner, or stop the pool, on a worker of the pool itself: that
// worker cannot join itself and must not go with the pool. The other workers are joined at once;
// that one ends on its own after its task, and the pool's state stays until it has.
TEST(QDDynamicThreadPoolConcurrency, ReleasedOnItsOwnWorkerThatWorkerEndsOnItsOwn) {
    struct Case {
        const char* name;
        // Done by the task on a worker; then the test thread lets go of whatever is left.
        std::function<void(std::unique_ptr<QDDynamicThreadPool>&)> release;
    };
    const Case cases[] = {
        {"the last owner goes", [](std::unique_ptr<QDDynamicThreadPool>& pool) { pool.reset(); }},
        {"stopped there, destroyed elsewhere",
         [](std::unique_ptr<QDDynamicThreadPool>& pool) {
             EXPECT_EQ(pool->stop().getCode(), QDError::eNoError);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pool = std::make_unique<QDDynamicThreadPool>("QDPoolTest.self", 1, 2, 30);
        const auto started = std::make_shared<QDEvent>("started", QDEvent::kManualReset, 0);
        const auto gate = std::make_shared<QDEvent>("gate", QDEvent::kManualReset, 0);
        const auto blocked = std::make_shared<QDFunctionTask>("blocked", 1, [started, gate](QDThread*) {
            EXPECT_EQ(started->set().getCode(), QDError::eNoError);
            return gate->wait(QDSync::kWaitForever);
        });
        ASSERT_EQ(pool->post(blocked).getCode(), QDError::eNoError);
        // Busy, so that the releasing task runs on the other worker.
        ASSERT_EQ(started->wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
        const auto ended = std::make_shared<QDEvent>("ended", QDEvent::kManualReset, 0);
        const auto released = std::make_shared<QDEvent>("released", QDEvent::kManualReset, 0);
        const auto releasing = std::make_shared<QDFunctionTask>("releasing", 2, [&](QDThread*) {
            tThreadEnd.ended = ended;
            EXPECT_EQ(gate->set().getCode(), QDError::eNoError);
            c.release(pool);
            // The other worker has been joined: its task has come to its end.
            EXPECT_EQ(blocked->getDoneEvent().wait(0).getCode(), QDError::eNoError);
            return released->set();
        });
        ASSERT_EQ(pool->post(releasing).getCode(), QDError::eNoError);
        ASSERT_EQ(released->wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
        pool.reset();
        ASSERT_EQ(ended->wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    }
}

}  // namespace
