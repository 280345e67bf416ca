#include "sockets/jscheduler/JScheduler.h"

#include <utility>

#include "qdrt/threads/QDThread.h"

namespace sockets::jscheduler {

JScheduler::JScheduler() : JScheduler(nullptr) {}

JScheduler::JScheduler(ISchedulerClockPtr clock)
    : timed_(clock != nullptr ? std::move(clock) : ISchedulerClock::uptime()) {}

JScheduler::~JScheduler() {
    bool released = true;
    while (released) {
        released = immediate_.releaseAll();
        released = triggered_.releaseAll() || released;
        released = timed_.releaseAll() || released;
    }
}

void JScheduler::scheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs) {
    timed_.scheduleTask(task, delayMs);
}

void JScheduler::schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs) {
    timed_.schedulePeriodicTask(task, periodMs);
}

void JScheduler::addTriggeredTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) {
    triggered_.addTask(task, event);
}

void JScheduler::postTask(const ISchedulerTaskPtr& task) {
    immediate_.postTask(task);
}

void JScheduler::removeTask(const ISchedulerTaskPtr& task) {
    timed_.removeTask(task);
    triggered_.removeTask(task);
    immediate_.removeTask(task);
}

void JScheduler::runOnce(uint32_t pollMs) {
    waitForSockets(pollMs);
    timed_.runDueTasks(this);
    triggered_.runSignalledTasks(this);
    immediate_.runTasks(this);
}

void JScheduler::waitForSockets(uint32_t pollMs) {
    if (pollMs != 0) {
        // A plain sleep cannot fail: it always answers 2000.
        static_cast<void>(QDThread::sleep(pollMs));
    }
}

}  // namespace sockets::jscheduler
