// The single-threaded event loop on which the objects of the network layers live. It owns the
// timed queue, the triggered list and the immediate FIFO and runs them in a fixed order in each
// runOnce. Owned by value by a driver thread or by a local owner that calls runOnce itself; it has
// no lock and no running state of its own: it works while its owner keeps calling runOnce, on that
// owner's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/JImmediateTaskScheduler.h"
#include "sockets/jscheduler/JTimedTaskScheduler.h"
#include "sockets/jscheduler/JTriggeredTaskScheduler.h"

namespace sockets::jscheduler {

class JScheduler : public IScheduler {
public:
    // Due times on the uptime clock.
    JScheduler();
    // Due times on the given clock (tests pass a fake one); null means the uptime clock.
    explicit JScheduler(ISchedulerClockPtr clock);
    JScheduler(const JScheduler&) = delete;
    JScheduler& operator=(const JScheduler&) = delete;
    // Releases the queued tasks without running them: the FIFO, the triggered list, the timed task
    // being fired and the timed queue, each emptied before its tasks go, until all stay empty (a
    // destructor may remove or even queue tasks meanwhile).
    ~JScheduler() override;

    void scheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs) override;
    void schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs) override;
    void addTriggeredTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) override;
    void postTask(const ISchedulerTaskPtr& task) override;
    void removeTask(const ISchedulerTaskPtr& task) override;
    void runOnce(uint32_t pollMs) override;

private:
    // The readiness phase. Without sockets to watch it sleeps pollMs.
    void waitForSockets(uint32_t pollMs);

    JTimedTaskScheduler timed_;
    JTriggeredTaskScheduler triggered_;
    JImmediateTaskScheduler immediate_;
};

}  // namespace sockets::jscheduler
