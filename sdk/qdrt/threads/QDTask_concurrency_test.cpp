/*
 * Tests QDTask::execute and QDCompositeTask on the test's own thread: each QDFunctionThread is
 * constructed but never started, and it is passed to execute or run only so that its name and its
 * stop request are used. The log capture attached in SetUp records what onFailure logs, and logged
 * searches those records. Each test checks the name the calling thread carries while a task runs,
 * how a result other than success is routed through onFailure, and how a composite orders, ends
 * and stops its sub-tasks. Most tests end by clearing the calling thread's name so that the
 * running thread's name does not carry over into later tests.
 */
#include "qdrt/threads/QDTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/threads/ThreadName.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/QDCompositeTask.h"
#include "qdrt/threads/QDEmptyTask.h"
#include "qdrt/threads/testing/QDThreadTesting.h"

namespace {

// Answers the name the logger keeps for the calling thread, or an empty string when it keeps none,
// so that names can be compared with EXPECT_EQ.
std::string currentLogName() {
    QDShortString name;
    return QDLogger::getThreadName(name) ? std::string(name.c_str()) : std::string();
}

class QDTaskConcurrency : public testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body, so no test runs without the capture attached.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    // Only a record whose level and whole message both match counts; a message that merely
    // contains the text does not.
    bool logged(int32_t level, const std::string& message) const {
        for (const QDLogCapture::Record& record : log.records()) {
            if (record.level == level && record.message == message) {
                return true;
            }
        }
        return false;
    }

    QDLogCapture log;
};

// execute runs the task on the test's thread, so both names are read on that thread while it
// carries the running name.
TEST_F(QDTaskConcurrency, ExecuteRenamesTheThreadWhileTheTaskRuns) {
    QDFunctionThread thread("QDTaskTest.runner",
                            [](QDFunctionThread&) { return QDResult(QDError::eNoError); });
    std::string logName;
    std::string systemName;
    QDFunctionTask task("named", 42, [&](QDThread*) {
        logName = currentLogName();
        systemName = platform::threads::currentThreadSystemName();
        return QDResult(QDError::eNoError);
    });
    EXPECT_EQ(task.getResult().getCode(), QDError::eIncomplete);
    // Starts at 99, which is not one of the three actions, so a value that execute never wrote
    // would show.
    uint32_t action = 99;
    EXPECT_EQ(QDTask::execute(&task, &thread, &action).getCode(), QDError::eNoError);
    EXPECT_EQ(action, QDTask::kGoOn);
    EXPECT_EQ(logName, "QDTaskTest.runner(named)(42)");
    // The system name keeps only the first 15 characters of "QDTaskTest.runner(named)(42)", while
    // the logger keeps the whole name.
    EXPECT_EQ(systemName, "QDTaskTest.runn");
    // After execute the thread carries the thread's own name again, not the running name.
    EXPECT_EQ(currentLogName(), "QDTaskTest.runner");
    EXPECT_EQ(task.getDoneEvent().wait(0).getCode(), QDError::eNoError);
    EXPECT_EQ(task.getResult().getCode(), QDError::eNoError);
    // failures counts the calls to onFailure; a task that answers eNoError never reaches it.
    EXPECT_EQ(task.failures, 0);
    QDThread::setCurrentThreadName(QDString(), false);
    EXPECT_FALSE(QDLogger::hasThreadName());
}

// The running name is written as "%s(%s)(%d)" would be written into 128 bytes: cut to 127, a
// nameless task's part empty, a negative id with its sign.
TEST_F(QDTaskConcurrency, ExecuteCutsTheRunningNameAsPrintfWould) {
    // 120 characters leave 7 of the 127 for the task and id: "(cut)(" takes 6 and "1" the last, so
    // "23456)" is cut away.
    const std::string longThread(120, 'r');
    struct Case {
        std::string thread;
        const char* task;
        int32_t id;
        std::string expected;
    };
    // The first id is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int32_t. With 130 's' the thread name alone fills the 127 bytes, so nothing of "(gone)(1)"
    // is left.
    const Case cases[] = {
        {"QDTaskTest.runner", "named", -2147483647 - 1, "QDTaskTest.runner(named)(-2147483648)"},
        {"QDTaskTest.runner", nullptr, 0, "QDTaskTest.runner()(0)"},
        {longThread, "cut", 123456, longThread + "(cut)(1"},
        {std::string(130, 's'), "gone", 1, std::string(127, 's')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QDFunctionThread thread(c.thread.c_str(),
                                [](QDFunctionThread&) { return QDResult(QDError::eNoError); });
        std::string logName;
        QDFunctionTask task(c.task, c.id, [&](QDThread*) {
            logName = currentLogName();
            return QDResult(QDError::eNoError);
        });
        uint32_t action = 99;
        EXPECT_EQ(QDTask::execute(&task, &thread, &action).getCode(), QDError::eNoError);
        EXPECT_EQ(logName, c.expected);
    }
    QDThread::setCurrentThreadName(QDString(), false);
}

TEST_F(QDTaskConcurrency, AnythingButSuccessGoesToOnFailureWhichLogsAWarning) {
    QDFunctionThread thread("QDTaskTest.runner",
                            [](QDFunctionThread&) { return QDResult(QDError::eNoError); });
    // eYes (code 1001) is a result other than eNoError, so it too goes to onFailure, which logs it
    // and answers kGoOn.
    QDFunctionTask task("yes", 1, [](QDThread*) { return QDResult(QDStatus::eYes); });
    uint32_t action = 99;
    EXPECT_EQ(QDTask::execute(&task, &thread, &action).getCode(), QDStatus::eYes);
    EXPECT_EQ(action, QDTask::kGoOn);
    EXPECT_EQ(task.failures, 1);
    EXPECT_TRUE(logged(QDLogLevel::eWarning, "(1001) \"QDStatus::eYes\""));

    QDFunctionTask ending("ending", 2, [](QDThread*) { return QDResult(QDError::eNotFound); });
    // With this action the task's onFailure answers kEndWithTaskResult, which execute hands back
    // through action unchanged.
    ending.setAction(QDTask::kEndWithTaskResult);
    EXPECT_EQ(QDTask::execute(&ending, &thread, &action).getCode(), QDError::eNotFound);
    EXPECT_EQ(action, QDTask::kEndWithTaskResult);
    EXPECT_EQ(ending.failure.getCode(), QDError::eNotFound);
    QDThread::setCurrentThreadName(QDString(), false);
}

TEST_F(QDTaskConcurrency, CompositeRunsItsSubTasksInOrderAndThenRefusesMore) {
    QDFunctionThread thread("QDTaskTest.composite",
                            [](QDFunctionThread&) { return QDResult(QDError::eNoError); });
    std::vector<int> order;
    auto composite = std::make_shared<QDCompositeTask>();
    // A composite made with no arguments is named "CompositeTask".
    EXPECT_STREQ(composite->getName().c_str(), "CompositeTask");
    auto yes = std::make_shared<QDFunctionTask>("yes", 1, [&](QDThread*) {
        order.push_back(1);
        return QDResult(QDStatus::eYes);
    });
    auto last = std::make_shared<QDFunctionTask>("last", 2, [&](QDThread*) {
        order.push_back(2);
        return QDResult(QDError::eNotFound);
    });
    last->setAction(QDTask::kEndWithTaskResult);
    EXPECT_TRUE(composite->add(yes));
    EXPECT_TRUE(composite->add(last));

    uint32_t action = 99;
    // The composite answers eNotFound, the result of its last sub-task, even though "last"
    // answered kEndWithTaskResult.
    EXPECT_EQ(QDTask::execute(composite.get(), &thread, &action).getCode(), QDError::eNotFound);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Every sub-task met onFailure; their actions do not end the composite.
    EXPECT_EQ(yes->failures, 1);
    EXPECT_EQ(last->failures, 1);
    // test() answers eYes once the done event is set, so the sub-task was run through execute.
    EXPECT_EQ(yes->getDoneEvent().test().getCode(), QDStatus::eYes);
    // Once the composite has run all it holds, add refuses further tasks.
    EXPECT_FALSE(composite->add(std::make_shared<QDEmptyTask>("late", 3)));
    QDThread::setCurrentThreadName(QDString(), false);
}

TEST_F(QDTaskConcurrency, CompositeStopsWhenItsThreadIsAskedToStop) {
    QDFunctionThread thread("QDTaskTest.stopping",
                            [](QDFunctionThread&) { return QDResult(QDError::eNoError); });
    QDCompositeTask composite;
    // The sub-task asks the composite's own running thread to stop, so the composite sees the
    // request before it takes "dropped".
    auto first = std::make_shared<QDFunctionTask>("first", 1, [&](QDThread* running) {
        EXPECT_EQ(running->requestStop().getCode(), QDError::eNoError);
        return QDResult(QDError::eNoError);
    });
    auto dropped = std::make_shared<QDEmptyTask>("dropped", 2);
    auto kept = std::make_shared<QDEmptyTask>("kept", 3);
    EXPECT_TRUE(composite.add(first));
    EXPECT_TRUE(composite.add(dropped));
    EXPECT_TRUE(composite.add(kept));
    EXPECT_EQ(composite.run(&thread).getCode(), QDError::eNoError);
    // "dropped" is taken out of the composite but never run, so its result is still eIncomplete.
    EXPECT_EQ(dropped->getResult().getCode(), QDError::eIncomplete);
    // Not marked finished: the rest stays, and more may come.
    EXPECT_TRUE(composite.add(std::make_shared<QDEmptyTask>("later", 4)));
    QDTaskPtr next;
    // takeNext hands out "kept" next, showing that "dropped" left the queue and "kept" did not.
    EXPECT_TRUE(composite.takeNext(next));
    EXPECT_EQ(next, kept);
}

}  // namespace
