/*
 * Checks that an event set on another thread makes the next scheduler pass run its triggered task
 * once.
 */
#include "sockets/jscheduler/JTriggeredTaskBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JCountingTriggeredTask.h"

namespace sockets::jscheduler {
namespace {

TEST(JTriggeredTaskBaseConcurrency, EventSetOnAnotherThreadRunsTheTaskOnTheSchedulerThread) {
    JScheduler scheduler;
    const auto task = std::make_shared<JCountingTriggeredTask>("trigger", false);
    scheduler.addTriggeredTask(task, task->getEvent());
    // The first pass sees the event clear and runs nothing, so a later run can only come from the
    // other thread's set.
    scheduler.runOnce(0);
    ASSERT_EQ(task->runs, 0);

    std::thread setter([&task] { EXPECT_EQ(task->getEvent()->set().getCode(), QDError::eNoError); });
    // Joined before the pass, so the set has surely happened when the scheduler tests the event.
    setter.join();
    scheduler.runOnce(0);

    EXPECT_EQ(task->runs, 1);
}

}  // namespace
}  // namespace sockets::jscheduler
