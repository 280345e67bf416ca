/*
 * Exercises QDThread across real threads: start and join with their time-outs, stop requests,
 * interrupts, naming, stack sizes, self-deletion, priorities, and the termination of bodies that
 * ignore their stop. Most tests wrap a lambda body in a QDFunctionThread, or in a small QDThread
 * subclass, start it, and end it with join or a joinElseTerminate variant before the object leaves
 * scope. Log output is captured with QDLogCapture and searched by exact level and message through
 * logged. Tests that cancel a body need a cancellation point inside it, so that the body's stack
 * unwinds.
 */
#include "qdrt/threads/QDThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/threads/ThreadName.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDSync.h"
#include "qdrt/threads/testing/QDThreadTesting.h"

namespace {

// A body that ends at once, for tests that only need a thread that exists or finishes.
QDResult succeed(QDFunctionThread&) {
    return QDError::eNoError;
}

// Matches whole messages only; a record that merely contains the text does not count.
bool logged(const QDLogCapture& log, int32_t level, const std::string& message) {
    for (const QDLogCapture::Record& record : log.records()) {
        if (record.level == level && record.message == message) {
            return true;
        }
    }
    return false;
}

// Counts the calls that the runtime makes in place of ending the process.
class CountingHandler : public ITerminateHandler {
public:
    void terminate() override { ++calls; }
    std::atomic<int> calls{0};
};

TEST(QDThreadConcurrency, HandlesOfDifferentThreadsDiffer) {
    pthread_t mine = pthread_self();
    pthread_t other{};
    uint64_t otherId = 0;
    std::thread thread([&] {
        (void)QDThread::getCurrentThreadHandle(&other);
        // Taken on the other thread itself, so the id comes from the same-thread path and needs no
        // lookup by handle.
        otherId = QDThread::getThreadId(other);
    });
    thread.join();
    EXPECT_TRUE(QDThread::notEqual(mine, other));
    EXPECT_FALSE(QDThread::equal(mine, other));
    EXPECT_NE(otherId, QDThread::getThreadId(mine));
}

TEST(QDThreadConcurrency, LinuxDefaultPolicyHasNoPriorities) {
    QDFunctionThread thread("priorities", &succeed);
    // Level 7 is above the highest level, and it is refused with eBadParameter even where the
    // policy has no priorities at all, so the level is checked first.
    EXPECT_EQ(thread.setPriority(7).getCode(), QDError::eBadParameter);
    // Both the set and the get fail in the same way under Linux's default policy, which has a
    // single priority.
    for (QDResult answer : {thread.setPriority(6), [&] {
                                uint32_t level = 0;
                                return thread.getPriority(&level);
                            }()}) {
        EXPECT_EQ(answer.getCode(), QDError::eSomeError);
        EXPECT_EQ(answer.getSeverity(), 2);
        // rfind from position 0 checks only that the text begins with this prefix; the rest of the
        // text is not compared.
        EXPECT_EQ(std::string(answer.getText())
                      .rfind("schedule policy 0 does not allow thread priorities!\n\tError returned at , "
                             "qdthread.cpp:",
                             0),
                  0u)
            << answer.getText();
    }
}

TEST(QDThreadConcurrency, StartTwiceIsRefused) {
    QDFunctionThread thread("twice", &succeed);
    EXPECT_EQ(thread.getState(), QDThread::kCreated);
    // The platform thread already exists before start, so isCreated answers eYes while the state
    // is still kCreated.
    EXPECT_EQ(thread.isCreated().getCode(), QDStatus::eYes);
    ASSERT_EQ(thread.start().getCode(), QDError::eNoError);
    // A second start is refused with 3000 rather than starting anything again.
    EXPECT_EQ(thread.start().getCode(), QDThreadError::eNotInitialized);
    EXPECT_EQ(thread.join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    EXPECT_EQ(thread.getState(), QDThread::kFinished);
    EXPECT_TRUE(thread.exited());
}

TEST(QDThreadConcurrency, StopRequestedBeforeStartSkipsTheBody) {
    bool ran = false;
    QDFunctionThread thread("skipped", [&](QDFunctionThread&) {
        ran = true;
        return QDResult(QDError::eSomeError);
    });
    ASSERT_EQ(thread.requestStop().getCode(), QDError::eNoError);
    // start still succeeds: the thread passes its start, sees the stop request and ends without
    // calling run.
    EXPECT_EQ(thread.start().getCode(), QDError::eNoError);
    EXPECT_EQ(thread.join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    EXPECT_FALSE(ran);
    // When the stop comes before start, QDThread skips onThreadExit as well as run, so exited
    // stays false.
    EXPECT_FALSE(thread.exited());
    // run never set a result, so the initial eNoError remains.
    EXPECT_EQ(thread.getResult().getCode(), QDError::eNoError);
    EXPECT_EQ(thread.getState(), QDThread::kFinished);
}

TEST(QDThreadConcurrency, JoinBeforeStart) {
    QDFunctionThread thread("unstarted", &succeed);
    // With failIfNotStarted, join refuses an unstarted thread at once; without it, join waits for
    // a start that never comes and times out after 0 ms.
    EXPECT_EQ(thread.join(0, true).getCode(), QDThreadError::eNotRunning);
    EXPECT_EQ(thread.join(0, false).getCode(), QDError::eTimeout);
    // tryAcquire is a join with time-out 0, so an unstarted thread reads as not ended.
    EXPECT_EQ(thread.tryAcquire().getCode(), QDStatus::eNo);
}

TEST(QDThreadConcurrency, FinishedThreadIsAcquiredAndJoined) {
    QDFunctionThread thread("finished", [](QDFunctionThread&) { return QDResult(QDError::eNotFound); });
    ASSERT_EQ(thread.start().getCode(), QDError::eNoError);
    // A wait on the thread as a QDSync ends once its join event is set.
    EXPECT_EQ(QDSync::waitSingle(&thread, QDSync::kWaitForever).getCode(), QDError::eNoError);
    // No handle is left because the acquire that ended the wait was a join with time-out 0, and
    // that join joined the platform thread.
    EXPECT_EQ(thread.hasHandle().getCode(), QDStatus::eNo);
    // On an ended thread, further acquires and joins keep succeeding, and release has nothing to
    // give back.
    EXPECT_EQ(thread.tryAcquire().getCode(), QDStatus::eYes);
    EXPECT_EQ(thread.join(0, true).getCode(), QDError::eNoError);
    EXPECT_EQ(thread.release().getCode(), QDStatus::eYes);
    // The body's own answer, eNotFound, is kept as the thread's result.
    EXPECT_EQ(thread.getResult().getCode(), QDError::eNotFound);
    EXPECT_EQ(thread.isRunning().getCode(), QDStatus::eNo);
}

TEST(QDThreadConcurrency, NamesItsStateMutexAndCarriesItsNames) {
    std::string logName;
    std::string systemName;
    QDFunctionThread thread("QDThreadTest.a long thread name", [&](QDFunctionThread&) {
        QDShortString name;
        EXPECT_TRUE(QDLogger::getThreadName(name));
        logName = name.c_str();
        systemName = platform::threads::currentThreadSystemName();
        return QDResult(QDError::eNoError);
    });
    // Renaming before start replaces the constructor's name for both the log name and the platform
    // name.
    thread.setName(QDString("QDThreadTest.renamed before start"));
    ASSERT_EQ(thread.start().getCode(), QDError::eNoError);
    ASSERT_EQ(thread.join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    EXPECT_EQ(logName, "QDThreadTest.renamed before start");
    // The platform name is cut to its first 15 bytes: "QDThreadTest." is 13 bytes, and "re" adds
    // the last 2.
    EXPECT_EQ(systemName, "QDThreadTest.re");
}

TEST(QDThreadConcurrency, SleepIsInterruptible) {
    QDFunctionThread thread("interrupted", &succeed);
    // The interrupt event keeps the interrupt until a wait takes it, so it may come before the
    // wait and needs no started thread.
    ASSERT_EQ(thread.interrupt().getCode(), QDError::eNoError);
    bool interrupted = false;
    thread.waitForInterrupt(QDSync::kWaitForever, &interrupted);
    EXPECT_TRUE(interrupted);
    // Each interrupt ends one wait.
    thread.waitForInterrupt(0, &interrupted);
    EXPECT_FALSE(interrupted);
    EXPECT_EQ(QDThread::sleep(1).getCode(), QDError::eNoError);
}

TEST(QDThreadConcurrency, NeverStartedThreadIsDestroyedQuietly) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    bool ran = false;
    {
        // Destroyed without start, the thread is started with its stop set, so run is never called
        // and no "still running" message is logged.
        QDFunctionThread thread("QDThreadTest.never started", [&](QDFunctionThread&) {
            ran = true;
            return QDResult(QDError::eNoError);
        });
    }
    EXPECT_FALSE(ran);
    EXPECT_FALSE(logged(log, QDLogLevel::eCritical,
                        "Thread \"QDThreadTest.never started\" is destroyed while still running."));
}

TEST(QDThreadConcurrency, StackSizeBelowTheMinimumIsNotApplied) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    struct SizedThread : QDThread {
        SizedThread(const char* name, int64_t bytes) : QDThread(name, StackSize(bytes)) {}
        QDResult run() override { return QDError::eNoError; }
    };
    // 4096 is below the 8192-byte minimum: an error is logged and the size is not applied, but the
    // thread is still made.
    SizedThread small("QDThreadTest.small stack", 4096);
    SizedThread large("QDThreadTest.large stack", 1 << 20);
    EXPECT_TRUE(
        logged(log, QDLogLevel::eError,
               "Error setting stack size for thread \"QDThreadTest.small stack\". The size must be at least "
               "8192."));
    for (QDThread* thread : {static_cast<QDThread*>(&small), static_cast<QDThread*>(&large)}) {
        // Both threads start and join normally, whatever stack size was asked for.
        ASSERT_EQ(thread->start().getCode(), QDError::eNoError);
        EXPECT_EQ(thread->join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    }
}

// A thread that deletes itself when it ends.
class SelfDeletingThread : public QDThread {
public:
    // The second argument has no effect; 3 is the value the system's threads pass.
    SelfDeletingThread() : QDThread("QDThreadTest.self deleting", 3) {}

    QDResult run() override { return QDError::eNoError; }
    // This runs on the ending thread after its end has been reported, so nothing may touch the
    // object afterwards.
    void onThreadExit() override { delete this; }
};

TEST(QDThreadConcurrency, ThreadCanDeleteItselfWhenItEnds) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    auto* thread = new SelfDeletingThread();
    ASSERT_EQ(thread->start().getCode(), QDError::eNoError);
    // The object deletes itself, so nothing can join it; the test waits instead for the debug
    // message that reports the self-deletion.
    qdWaitUntil([&] {
        return logged(log, QDLogLevel::eDebug, "Thread \"QDThreadTest.self deleting\" deleting itself.");
    });
}

TEST(QDThreadConcurrency, JoinWithTimeOutAndOnItself) {
    QDEvent finish("finish", QDEvent::kManualReset, 0);
    QDResult selfJoin;
    QDFunctionThread thread("joined", [&](QDFunctionThread& self) {
        // A join from the body on its own thread answers eCantJoinCurrent at once instead of
        // waiting on itself.
        selfJoin = self.join(0, false);
        return finish.wait(QDSync::kWaitForever);
    });
    ASSERT_EQ(thread.start().getCode(), QDError::eNoError);
    EXPECT_EQ(thread.isRunning().getCode(), QDStatus::eYes);
    // The body is blocked on finish, so a join with time-out 0 reports eTimeout.
    EXPECT_EQ(thread.join(0, false).getCode(), QDError::eTimeout);
    ASSERT_EQ(finish.set().getCode(), QDError::eNoError);
    EXPECT_EQ(thread.join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    EXPECT_EQ(selfJoin.getCode(), QDThreadError::eCantJoinCurrent);
}

TEST(QDThreadConcurrency, StopRequestEndsAWaitingBody) {
    QDFunctionThread thread("stoppable",
                            [](QDFunctionThread& self) { return self.waitForStop(QDSync::kWaitForever); });
    ASSERT_EQ(thread.start().getCode(), QDError::eNoError);
    EXPECT_FALSE(thread.isStopRequested());
    ASSERT_EQ(thread.requestStop().getCode(), QDError::eNoError);
    EXPECT_EQ(thread.join(QDSync::kWaitForever, true).getCode(), QDError::eNoError);
    EXPECT_EQ(thread.getResult().getCode(), QDError::eNoError);
    EXPECT_TRUE(thread.exited());
}

// Unwinds with the body's stack when a cancellation ends it.
struct Unwound {
    // The destructor runs only when the body's stack unwinds, whether the body returns or is
    // cancelled.
    std::atomic<bool>& flag;
    ~Unwound() { flag = true; }
};

TEST(QDThreadConcurrency, JoinElseTerminateCancelsABodyThatIgnoresItsStop) {
    if (kQDAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer cannot follow the unwinding of a cancelled thread";
    }
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    QDEvent inside("inside", QDEvent::kManualReset, 0);
    QDEvent never("never", QDEvent::kManualReset, 0);
    std::atomic<bool> unwound{false};
    QDFunctionThread thread("QDThreadTest.stubborn", [&](QDFunctionThread&) {
        Unwound guard{unwound};
        EXPECT_EQ(inside.set().getCode(), QDError::eNoError);
        // never is not set until the end, so the body stays in this wait, a cancellation point,
        // and does not look at its stop request.
        return never.wait(QDSync::kWaitForever);
    });
    ASSERT_EQ(thread.start().getCode(), QDError::eNoError);
    // Waiting for inside ensures that the guard exists before the termination begins.
    ASSERT_EQ(inside.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    ASSERT_EQ(thread.requestStop().getCode(), QDError::eNoError);

    // The join times out after 10 ms, the thread is then cancelled and joined within 5000 ms, and
    // success is answered instead of a failure.
    EXPECT_EQ(thread.joinElseTerminate2(10, true, 5000).getCode(), QDError::eNoError);
    EXPECT_EQ(thread.getState(), QDThread::kFinished);
    EXPECT_EQ(thread.hasHandle().getCode(), QDStatus::eNo);
    EXPECT_TRUE(unwound.load());
    // A cancelled body never returns, so exited stays false.
    EXPECT_FALSE(thread.exited());
    EXPECT_TRUE(
        logged(log, QDLogLevel::eCritical,
               "QDResult QDThread::joinElseTerminate2(uint32, bool, uint32) join_() timed out for thread "
               "\"QDThreadTest.stubborn\"."));
    EXPECT_TRUE(logged(log, QDLogLevel::eCritical, "Thread \"QDThreadTest.stubborn\" is being terminated."));
    // Waiters on the thread see its end.
    EXPECT_EQ(QDSync::waitSingle(&thread, 0).getCode(), QDError::eNoError);
    // The event the body waited in is usable again.
    EXPECT_EQ(never.set().getCode(), QDError::eNoError);
}

TEST(QDThreadConcurrency, JoinElseTerminateCallsTheHandlerWhenTheThreadCannotBeEnded) {
    auto handler = std::make_shared<CountingHandler>();
    // The handler is set for the whole process, so it is removed again below.
    QDThread::setTerminateHandler(handler);
    QDEvent inside("inside", QDEvent::kManualReset, 0);
    std::atomic<bool> release{false};
    // A body that reaches no cancellation point cannot be ended.
    QDFunctionThread thread("QDThreadTest.unstoppable", [&](QDFunctionThread&) {
        EXPECT_EQ(inside.set().getCode(), QDError::eNoError);
        // release is atomic so that the loop sees the store made near the end of the test.
        while (!release.load()) {
        }
        return QDResult(QDError::eNoError);
    });
    ASSERT_EQ(thread.start().getCode(), QDError::eNoError);
    ASSERT_EQ(inside.wait(QDSync::kWaitForever).getCode(), QDError::eNoError);
    // The join times out at once and cancellation cannot end the busy loop within 3000 ms, so the
    // handler is called exactly once in place of ending the process.
    thread.joinElseTerminate(0, true, 0);
    EXPECT_EQ(handler->calls.load(), 1);
    QDThread::setTerminateHandler(nullptr);
    // The thread was given up on but still runs: let it end before its object goes.
    release = true;
    EXPECT_EQ(thread.join(QDSync::kWaitForever, false).getCode(), QDError::eNoError);
}

}  // namespace
