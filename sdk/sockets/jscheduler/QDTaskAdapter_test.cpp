/*
 * Checks that the adapter runs the wrapped task on the given thread with its result unchanged,
 * while the completion state belongs to the adapter.
 */
#include "sockets/jscheduler/QDTaskAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/QDThread.h"

namespace sockets::jscheduler {
namespace {

class AnsweringTask : public QDTask {
public:
    explicit AnsweringTask(QDResult answer) : QDTask("answering", 7), answer_(std::move(answer)) {}

    QDResult run(QDThread* thread) override {
        ++runs;
        seenThread = thread;
        return answer_;
    }

    int runs = 0;
    QDThread* seenThread = nullptr;

private:
    QDResult answer_;
};

TEST(QDTaskAdapterTest, RunsTheWrappedTaskAndOwnsTheCompletion) {
    QDLogCapture log;  // keeps the failure's warning off the console
    ASSERT_TRUE(log.attach());
    const auto wrapped = std::make_shared<AnsweringTask>(QDResult(QDError::eTimeout, "took too long"));
    QDTaskAdapter adapter(wrapped);
    // Only compared and never dereferenced, since run just stores the pointer.
    QDThread* const thread = reinterpret_cast<QDThread*>(0x1000);
    uint32_t action = 99;

    const QDResult result = adapter.run(thread);
    EXPECT_EQ(wrapped->seenThread, thread);
    EXPECT_EQ(result.getCode(), QDError::eTimeout);
    EXPECT_STREQ(result.getText(), "took too long");

    // execute goes through QDTask's bookkeeping: the adapter gets the result, a set done event and
    // kGoOn, while the wrapped task, only run directly, keeps its done event clear.
    const QDResult executed = QDTask::execute(&adapter, nullptr, &action);
    EXPECT_EQ(executed.getCode(), QDError::eTimeout);
    EXPECT_EQ(wrapped->runs, 2);
    EXPECT_EQ(action, QDTask::kGoOn);
    EXPECT_EQ(std::string(adapter.getName().c_str()), "QDTaskAdapter");
    // The adapter's own identifier is 0, not the wrapped task's 7.
    EXPECT_EQ(adapter.getId(), 0);
    EXPECT_EQ(adapter.getResult().getCode(), QDError::eTimeout);
    EXPECT_EQ(adapter.getDoneEvent().test().getCode(), QDStatus::eYes);
    EXPECT_EQ(wrapped->getDoneEvent().test().getCode(), QDStatus::eNo);
}

TEST(QDTaskAdapterTest, NullTaskIsAFailedRequirement) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    EXPECT_THROW(QDTaskAdapter adapter(nullptr), QDRequireException);
}

}  // namespace
}  // namespace sockets::jscheduler
