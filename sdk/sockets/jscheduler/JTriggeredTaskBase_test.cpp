#include "sockets/jscheduler/JTriggeredTaskBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jscheduler {
namespace {

class CountingTriggeredTask : public JTriggeredTaskBase {
public:
    using JTriggeredTaskBase::JTriggeredTaskBase;
    void executeTask(IScheduler* /*scheduler*/) override { ++runs; }
    int runs = 0;
};

TEST(JTriggeredTaskBaseTest, EventKeepsItsNameAndResetMode) {
    CountingTriggeredTask automatic("auto trigger", false);
    CountingTriggeredTask manual("manual trigger", true);
    ASSERT_EQ(automatic.getEvent()->set().getCode(), QDError::eNoError);
    ASSERT_EQ(manual.getEvent()->set().getCode(), QDError::eNoError);

    EXPECT_STREQ(automatic.getEvent()->getName().c_str(), "auto trigger");
    EXPECT_EQ(automatic.getEvent()->test().getCode(), QDStatus::eYes);
    EXPECT_EQ(automatic.getEvent()->test().getCode(), QDStatus::eNo);
    EXPECT_EQ(manual.getEvent()->test().getCode(), QDStatus::eYes);
    EXPECT_EQ(manual.getEvent()->test().getCode(), QDStatus::eYes);
    EXPECT_EQ(QDEvent::testNamed(QDString("manual trigger")).getCode(), QDError::eNotFound);
}

TEST(JTriggeredTaskBaseConcurrency, EventSetOnAnotherThreadRunsTheTaskOnTheSchedulerThread) {
    JScheduler scheduler;
    const auto task = std::make_shared<CountingTriggeredTask>("trigger", false);
    scheduler.addTriggeredTask(task, task->getEvent());
    scheduler.runOnce(0);
    ASSERT_EQ(task->runs, 0);

    std::thread setter([&task] { EXPECT_EQ(task->getEvent()->set().getCode(), QDError::eNoError); });
    setter.join();
    scheduler.runOnce(0);

    EXPECT_EQ(task->runs, 1);
}

}  // namespace
}  // namespace sockets::jscheduler
