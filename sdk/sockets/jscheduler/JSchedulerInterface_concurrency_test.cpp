/*
 * Drives the process-wide scheduler registry through its public functions. The calls come from the
 * test thread, from scheduler threads and from helper threads that race each other. Each test
 * begins with initialize and relies on TearDown to count every initialize back off, so the next
 * test finds no registry. Two probes do most of the checking. runOn proves a scheduler is alive by
 * running code on its thread and waiting for it. watchRelease parks a task an hour ahead whose
 * signal fires only when the scheduler's driver lets go of its queues. Codes are compared by
 * QDError name and texts by prefix, since each text goes on after " at ".
 */
#include "sockets/jscheduler/JSchedulerInterface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JSchedulerInterfaceTestPeer.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {
namespace {

using ::testing::StartsWith;

// Poll interval passed to every scheduler the tests create.
constexpr uint32_t kInterfacePollMs = 20;
// One hour in milliseconds: a timed task this far ahead never comes due during a test, so it
// leaves its queue only by removal or by the driver's release.
constexpr uint32_t kHourMs = 3600000;

// Each test starts and ends with the registry shut down.
class JSchedulerInterfaceConcurrency : public ::testing::Test {
protected:
    // Shutdown is counted, so one call may leave the registry alive. The loop repeats until a post
    // answers eNotInitialized, which happens only while no registry exists; the identifier does
    // not matter then. A test that called initialize twice and shutdown once is undone by one
    // extra round.
    void TearDown() override {
        while (JSchedulerInterface::postTask(0, JSignalTask::make(), false).getCode() !=
               QDError::eNotInitialized) {
            JSchedulerInterface::shutdown();
        }
    }

    // Runs body on the scheduler's thread and waits until it has run.
    static void runOn(int32_t id, std::function<void()> body) {
        const auto ran = std::make_shared<JTestSignal>();
        // ran is set only after body returns, so a successful wait below means body has finished
        // on the scheduler's thread before runOn returns to the caller.
        ASSERT_EQ(JSchedulerInterface::postTask(id, JSignalTask::make([&](IScheduler*) {
                                                    body();
                                                    ran->set();
                                                }),
                                                false)
                      .getCode(),
                  QDError::eNoError);
        ASSERT_TRUE(ran->wait());
    }

    // A task queued an hour ahead on the scheduler, which sets the returned signal when the
    // scheduler releases it: when the scheduler's driver is destroyed.
    static std::shared_ptr<JTestSignal> watchRelease(int32_t id) {
        // The task has no body, and released is set when the task itself is released. Queued
        // kHourMs ahead, it never runs during a test, so the signal marks the moment the driver
        // drops its queues.
        const auto released = std::make_shared<JTestSignal>();
        EXPECT_EQ(
            JSchedulerInterface::postTimedTask(id, JSignalTask::make(nullptr, released), kHourMs).getCode(),
            QDError::eNoError);
        return released;
    }
};

// Every function except initialize and shutdown is called once with no registry. Some arguments
// are valid and some not, which makes no difference while the registry does not exist.
TEST_F(JSchedulerInterfaceConcurrency, EveryFunctionAnswers2007WithoutTheRegistry) {
    const ISchedulerTaskPtr task = JSignalTask::make();
    int32_t id = 0;
    const struct {
        const char* name;
        std::function<QDResult()> call;
    } cases[] = {
        {"createScheduler",
         [&] { return JSchedulerInterface::createScheduler(QDString("s"), kInterfacePollMs, id); }},
        {"createSchedulerWithId",
         [&] { return JSchedulerInterface::createSchedulerWithId(QDString("s"), kInterfacePollMs, 1); }},
        {"destroyScheduler", [&] { return JSchedulerInterface::destroyScheduler(-1); }},
        {"destroySchedulerSync", [&] { return JSchedulerInterface::destroySchedulerSync(-1); }},
        {"postTask", [&] { return JSchedulerInterface::postTask(-1, task, true); }},
        {"postTimedTask", [&] { return JSchedulerInterface::postTimedTask(-1, task, 0); }},
        {"removeTask", [&] { return JSchedulerInterface::removeTask(-1, task); }},
    };
    // A shutdown without an initialize leaves nothing behind that a later initialize would miss.
    JSchedulerInterface::shutdown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDResult result = c.call();
        EXPECT_EQ(result.getCode(), QDError::eNotInitialized);
        // Only the prefix is fixed; the text continues after " at ".
        EXPECT_THAT(result.getText(), StartsWith("Scheduler registry not initialized at "));
    }
    // With a registry again, a scheduler exists under id. After the last shutdown the same id must
    // answer eNotInitialized rather than eNotFound: the registry itself is gone, not merely
    // emptied.
    JSchedulerInterface::initialize();
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("s"), kInterfacePollMs, id).getCode(),
              QDError::eNoError);
    JSchedulerInterface::shutdown();
    EXPECT_EQ(JSchedulerInterface::postTask(id, task, false).getCode(), QDError::eNotInitialized);
}

TEST_F(JSchedulerInterfaceConcurrency, PrivateIdentifiersCountDownAndStartAgainWithANewRegistry) {
    JSchedulerInterface::initialize();
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("a"), kInterfacePollMs, first).getCode(),
              QDError::eNoError);
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("b"), kInterfacePollMs, second).getCode(),
              QDError::eNoError);
    JSchedulerInterface::shutdown();
    JSchedulerInterface::initialize();
    int32_t again = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("c"), kInterfacePollMs, again).getCode(),
              QDError::eNoError);

    // The first registry hands out -1 and then -2. The counter lives with the registry, so the
    // first scheduler of the next registry gets -1 again.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -2);
    EXPECT_EQ(again, -1);
}

TEST_F(JSchedulerInterfaceConcurrency, PublicIdentifiersAreCheckedAndKeptByTheirFirstScheduler) {
    JSchedulerInterface::initialize();
    ASSERT_EQ(JSchedulerInterface::createSchedulerWithId(QDString("five"), kInterfacePollMs, 5).getCode(),
              QDError::eNoError);

    // A second claim of identifier 5 must fail with eInUse and leave the first scheduler in place;
    // runOn below returns only after that scheduler's thread has run the body.
    const QDResult taken =
        JSchedulerInterface::createSchedulerWithId(QDString("five again"), kInterfacePollMs, 5);
    const QDResult negative =
        JSchedulerInterface::createSchedulerWithId(QDString("minus"), kInterfacePollMs, -3);

    EXPECT_EQ(taken.getCode(), QDError::eInUse);
    EXPECT_THAT(taken.getText(), StartsWith("Scheduler already active at "));
    // -3 is refused for its sign alone (eBadIndex) before any lookup of the identifier.
    EXPECT_EQ(negative.getCode(), QDError::eBadIndex);
    EXPECT_THAT(negative.getText(), StartsWith("Invalid public scheduler ID at "));
    bool ran = false;
    runOn(5, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(JSchedulerInterfaceConcurrency, DestroyedSchedulerIsGoneForPostsAndDestroys) {
    JSchedulerInterface::initialize();
    int32_t id = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("doomed"), kInterfacePollMs, id).getCode(),
              QDError::eNoError);
    const std::shared_ptr<JTestSignal> released = watchRelease(id);

    // destroyScheduler returns before the thread is joined, so the wait on released is what orders
    // the checks below after the reaper has dropped the driver.
    ASSERT_EQ(JSchedulerInterface::destroyScheduler(id).getCode(), QDError::eNoError);
    ASSERT_TRUE(released->wait());  // the reaper joined and released the driver

    const ISchedulerTaskPtr task = JSignalTask::make();
    // With the identifier unregistered, the three work calls answer eNotFound with one text, and
    // the two destroys answer the same code with another.
    for (const QDResult& result :
         {JSchedulerInterface::postTask(id, task, true), JSchedulerInterface::postTimedTask(id, task, 0),
          JSchedulerInterface::removeTask(id, task)}) {
        EXPECT_EQ(result.getCode(), QDError::eNotFound);
        EXPECT_THAT(result.getText(), StartsWith("Invalid scheduler ID at "));
    }
    for (const QDResult& result :
         {JSchedulerInterface::destroyScheduler(id), JSchedulerInterface::destroySchedulerSync(id)}) {
        EXPECT_EQ(result.getCode(), QDError::eNotFound);
        EXPECT_THAT(result.getText(), StartsWith("Scheduler not active at "));
    }
}

TEST_F(JSchedulerInterfaceConcurrency, MustRunTaskPostedJustBeforeASynchronousDestroyRunsExactlyOnce) {
    JSchedulerInterface::initialize();
    // The post and the synchronous destroy race with the scheduler's next pass, so the pair is
    // repeated 200 times. Whether a pass or the stop runs the must-run task, it runs once.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        int32_t id = 0;
        ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("brief"), kInterfacePollMs, id).getCode(),
                  QDError::eNoError);
        const std::shared_ptr<JSignalTask> mustRun = JSignalTask::make();

        ASSERT_EQ(JSchedulerInterface::postTask(id, mustRun, true).getCode(), QDError::eNoError);
        ASSERT_EQ(JSchedulerInterface::destroySchedulerSync(id).getCode(), QDError::eNoError);

        // destroySchedulerSync has joined the thread by the time it returns, so runs() is final
        // here without waiting. A count of 0 would mean the task was dropped, and 2 that both a
        // pass and the stop ran it.
        EXPECT_EQ(mustRun->runs(), 1);
    }
}

TEST_F(JSchedulerInterfaceConcurrency, SecondInitializeKeepsSchedulersRunningUntilTheLastShutdown) {
    JSchedulerInterface::initialize();
    JSchedulerInterface::initialize();
    int32_t id = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("shared"), kInterfacePollMs, id).getCode(),
              QDError::eNoError);
    const std::shared_ptr<JTestSignal> released = watchRelease(id);

    // Two initializes need two shutdowns. After the first, the scheduler still runs work and still
    // holds its hour-ahead task.
    JSchedulerInterface::shutdown();
    bool ran = false;
    runOn(id, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(released->isSet());

    JSchedulerInterface::shutdown();
    // The last shutdown, made on a thread that is not a scheduler's, joins and releases on the
    // calling thread. The signal can therefore be checked at once, with no wait.
    EXPECT_TRUE(released->isSet());
    EXPECT_EQ(JSchedulerInterface::postTask(id, JSignalTask::make(), false).getCode(),
              QDError::eNotInitialized);
}

TEST_F(JSchedulerInterfaceConcurrency, SchedulersMadeAfterTheTestPeerSetAClockRunTheirTimersOnIt) {
    JSchedulerInterface::initialize();
    const auto clock = std::make_shared<JFakeSchedulerClock>();
    // The peer's clock is taken by schedulers made after it, so useClock comes before
    // createScheduler; runDueTimers then runs whatever timers are due on that clock.
    ASSERT_TRUE(JSchedulerInterfaceTestPeer::useClock(clock));
    int32_t id = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("faked"), kInterfacePollMs, id).getCode(),
              QDError::eNoError);
    const std::shared_ptr<JSignalTask> timed = JSignalTask::make();
    ASSERT_EQ(JSchedulerInterface::postTimedTask(id, timed, 5000).getCode(), QDError::eNoError);
    // A run before any advance: the task is not due yet.
    ASSERT_TRUE(JSchedulerInterfaceTestPeer::runDueTimers(id));

    // 4999 ms leaves the task 1 ms short of its 5000 ms delay, and one more millisecond makes it
    // due. The delay therefore counts from the clock's value before any advance.
    clock->advance(4999);
    ASSERT_TRUE(JSchedulerInterfaceTestPeer::runDueTimers(id));
    EXPECT_EQ(timed->runs(), 0);
    clock->advance(1);
    ASSERT_TRUE(JSchedulerInterfaceTestPeer::runDueTimers(id));
    EXPECT_EQ(timed->runs(), 1);
}

TEST_F(JSchedulerInterfaceConcurrency, SynchronousDestroyOnItsOwnThreadDoesNotJoinItself) {
    JSchedulerInterface::initialize();
    int32_t id = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("self"), kInterfacePollMs, id).getCode(),
              QDError::eNoError);
    const std::shared_ptr<JTestSignal> released = watchRelease(id);
    QDResult destroyed;

    // On its own thread, destroySchedulerSync cannot join that thread. It answers eNoError at once
    // and leaves the join and release to the reaper, which the wait on released confirms.
    runOn(id, [&] { destroyed = JSchedulerInterface::destroySchedulerSync(id); });

    EXPECT_EQ(destroyed.getCode(), QDError::eNoError);
    EXPECT_TRUE(released->wait());
    // The registry still exists, so the unregistered identifier answers eNotFound, not
    // eNotInitialized.
    EXPECT_EQ(JSchedulerInterface::postTask(id, JSignalTask::make(), false).getCode(), QDError::eNotFound);
}

TEST_F(JSchedulerInterfaceConcurrency, LastShutdownOnASchedulerThreadHandsTheRegistryToItsReaper) {
    JSchedulerInterface::initialize();
    int32_t id = 0;
    int32_t other = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("caller"), kInterfacePollMs, id).getCode(),
              QDError::eNoError);
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("other"), kInterfacePollMs, other).getCode(),
              QDError::eNoError);
    const std::shared_ptr<JTestSignal> callerReleased = watchRelease(id);
    const std::shared_ptr<JTestSignal> otherReleased = watchRelease(other);

    // The only initialize is undone from scheduler id's thread. runOn returns when the body ends,
    // possibly before the reaper has finished, so each release is waited for. Both drivers go,
    // including the one whose thread called shutdown.
    runOn(id, [] { JSchedulerInterface::shutdown(); });

    EXPECT_TRUE(callerReleased->wait());
    EXPECT_TRUE(otherReleased->wait());
    EXPECT_EQ(JSchedulerInterface::postTask(id, JSignalTask::make(), false).getCode(),
              QDError::eNotInitialized);
}

// A timed post and a removal of the same task race from two threads for 200 rounds. Both must
// answer eNoError in either order, and the task must never run.
TEST_F(JSchedulerInterfaceConcurrency, RemovalsRacingTimedPostsLeaveTheTaskAtMostQueued) {
    JSchedulerInterface::initialize();
    int32_t id = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("racing"), kInterfacePollMs, id).getCode(),
              QDError::eNoError);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const auto released = std::make_shared<JTestSignal>();
        // The counter is shared with the task through its own shared pointer, so it stays valid
        // however long the scheduler keeps the task.
        auto runs = std::make_shared<std::atomic<int>>(0);
        {
            const ISchedulerTaskPtr task = JSignalTask::make([runs](IScheduler*) { ++*runs; }, released);
            std::thread poster([&] {
                EXPECT_EQ(JSchedulerInterface::postTimedTask(id, task, kHourMs).getCode(), QDError::eNoError);
            });
            std::thread remover(
                [&] { EXPECT_EQ(JSchedulerInterface::removeTask(id, task).getCode(), QDError::eNoError); });
            poster.join();
            remover.join();
            // Whichever arrived last decides; a second removal settles it.
            ASSERT_EQ(JSchedulerInterface::removeTask(id, task).getCode(), QDError::eNoError);
        }
        // The test's reference died with the block, so only the scheduler can still hold the task.
        // After an empty run and a second run on the scheduler's thread, the release signal is
        // read there and must already be set.
        bool settled = false;
        runOn(id, [&] {});
        runOn(id, [&] { settled = released->isSet(); });
        EXPECT_TRUE(settled);
        // Zero runs: the hour-ahead timer never came due, and no removal made it run.
        EXPECT_EQ(runs->load(), 0);
    }
}

// Four threads post the same must-run task 200 times each while the main thread destroys the
// scheduler synchronously. A refused post answers eNotFound once the identifier is gone, or
// eBadState while the scheduler stops; either way that post is dropped.
TEST_F(JSchedulerInterfaceConcurrency, PostsFromManyThreadsMeetADestroy) {
    JSchedulerInterface::initialize();
    int32_t id = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("contended"), kInterfacePollMs, id).getCode(),
              QDError::eNoError);
    std::atomic<int> accepted{0};
    std::atomic<int> runs{0};
    // The same task object is posted every time, so each accepted post queues one more run of it.
    const ISchedulerTaskPtr task = JSignalTask::make([&](IScheduler*) { ++runs; });

    std::vector<std::thread> posters;
    for (int thread = 0; thread < 4; ++thread) {
        posters.emplace_back([&] {
            for (int posted = 0; posted < 200; ++posted) {
                const QDResult result = JSchedulerInterface::postTask(id, task, true);
                if (result.getCode() == QDError::eNoError) {
                    ++accepted;
                } else {
                    EXPECT_TRUE(result.getCode() == QDError::eNotFound ||
                                result.getCode() == QDError::eBadState)
                        << result.getCode();
                }
            }
        });
    }
    // The posters are joined only after the destroy, so some of their posts find no scheduler at
    // all and are not counted in accepted.
    ASSERT_EQ(JSchedulerInterface::destroySchedulerSync(id).getCode(), QDError::eNoError);
    for (std::thread& poster : posters) {
        poster.join();
    }

    // Every accepted must-run task ran, before or after the last pass.
    EXPECT_EQ(runs.load(), accepted.load());
}

}  // namespace
}  // namespace sockets::jscheduler
