/*
 * Runs a JScheduler on the test thread with runOnce waiting without limit, while other threads set
 * the events of its triggered tasks. A wake-up lost between a set and the wait leaves the loop
 * waiting forever, so a hang is the failure.
 */
#include "sockets/jscheduler/JScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/testing/JLambdaTask.h"

namespace sockets::jscheduler {
namespace {

TEST(JSchedulerWaitConcurrency, EventSetOnAnotherThreadEndsAWaitWithoutLimit) {
    JScheduler scheduler;
    // The wait must end on a set of either an auto-reset event (0) or a manual-reset event.
    for (const uint32_t resetMode : {0u, QDEvent::kManualReset}) {
        SCOPED_TRACE(resetMode);
        const std::shared_ptr<QDEvent> event = std::make_shared<QDEvent>("test event", resetMode, 0);
        const std::shared_ptr<JLambdaTask> task = JLambdaTask::make();
        scheduler.addTriggeredTask(task, event);
        // One pass while the event is still unset: the task can then only run through the set made
        // on the other thread.
        scheduler.runOnce(0);

        std::thread setter([&event] { EXPECT_EQ(event->set().getCode(), QDError::eNoError); });
        while (task->runs() == 0) {
            scheduler.runOnce(QDSync::kWaitForever);
        }
        setter.join();
    }
}

// Setters on several threads set the events of one round at nearly the same moment while the
// scheduler waits without limit: a lost wake-up leaves the test hanging.
TEST(JSchedulerWaitConcurrency, SimultaneousSetsNeverLoseAWakeUp) {
    constexpr int kSetters = 6;
    constexpr int kRounds = 2000;
    JScheduler scheduler;
    std::vector<std::shared_ptr<QDEvent>> events(kSetters);
    // Round gate: -1 holds every setter until the first round's events and tasks exist.
    std::atomic<int> round{-1};

    std::vector<std::thread> setters;
    for (int setter = 0; setter < kSetters; ++setter) {
        setters.emplace_back([&, setter] {
            for (int current = 0; current < kRounds; ++current) {
                // A setter moves to round current only once the main thread has filled that
                // round's slots and published current.
                while (round.load() < current) {
                    std::this_thread::yield();
                }
                // Held here: the scheduler replaces the slot as soon as the set is seen.
                const std::shared_ptr<QDEvent> event = events[setter];
                EXPECT_EQ(event->set().getCode(), QDError::eNoError);
            }
        });
    }
    for (int current = 0; current < kRounds; ++current) {
        int ran = 0;
        for (std::shared_ptr<QDEvent>& event : events) {
            // Fresh auto-reset events each round, with one counting task per event.
            event = std::make_shared<QDEvent>("test event", 0, 0);
            scheduler.addTriggeredTask(JLambdaTask::make([&ran](IScheduler*) { ++ran; }), event);
        }
        scheduler.runOnce(0);
        // The slots are filled and a pass is run before the round opens to the setters.
        round = current;
        // Each of the six tasks adds one to ran, so the loop ends only when every set of the round
        // has woken the scheduler.
        while (ran < kSetters) {
            scheduler.runOnce(QDSync::kWaitForever);
        }
    }
    for (std::thread& setter : setters) {
        setter.join();
    }
}

}  // namespace
}  // namespace sockets::jscheduler
