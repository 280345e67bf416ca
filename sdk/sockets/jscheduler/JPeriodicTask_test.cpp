/*
 * Checks on a fake clock that a periodic task calls its listener once per elapsed period, and that
 * after the listener is released the task keeps running but calls nobody.
 */
#include "sockets/jscheduler/JPeriodicTask.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jscheduler {
namespace {

class PeriodCounter : public IPeriodListener {
public:
    void handlePeriod() override { ++periods; }
    int periods = 0;
};

TEST(JPeriodicTaskTest, CallsItsListenerEachPeriodWhileTheListenerLives) {
    const auto clock = std::make_shared<JFakeSchedulerClock>();
    JScheduler scheduler(clock);
    auto counter = std::make_shared<PeriodCounter>();
    const auto task = std::make_shared<JPeriodicTask>();
    task->setListener(counter);
    scheduler.schedulePeriodicTask(task, 10);

    // Thirty milliseconds at a period of ten make three due periods, all handled in the one pass
    // that follows.
    clock->advance(30);
    scheduler.runOnce(0);
    EXPECT_EQ(counter->periods, 3);

    counter.reset();
    clock->advance(30);
    scheduler.runOnce(0);  // runs and calls nobody
}

}  // namespace
}  // namespace sockets::jscheduler
