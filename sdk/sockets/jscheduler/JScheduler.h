// The single-threaded event loop on which the objects of the network layers live. It owns the
// timed queue, the triggered list and the immediate FIFO and runs them in a fixed order in each
// runOnce, and two worker pools made on first use for blocking work. Owned by value by a driver
// thread or by a local owner that calls runOnce itself; it has no lock and no running state of its
// own: it works while its owner keeps calling runOnce, on that owner's thread.
//
// Its wait polls the monitored sockets (the select monitor) together with a wake-up descriptor: it
// ends as soon as a socket is ready or another thread sets the event of a queued triggered task
// (which is how injections and pool completions arrive), so cross-thread work does not wait for the
// poll interval.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDDynamicThreadPool.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/JImmediateTaskScheduler.h"
#include "sockets/jscheduler/JSchedulerWakeup.h"
#include "sockets/jscheduler/JSelectMonitor.h"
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
    // Stops and joins the notify pool, then the inter-thread pool, so a blocking job still running
    // delays the destruction until it returns. Then releases the queued tasks without running them:
    // the FIFO, the triggered list, the timed task being fired and the timed queue, each emptied
    // before its tasks go, until all stay empty (a destructor may remove or even queue tasks
    // meanwhile).
    ~JScheduler() override;

    void scheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs) override;
    void scheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t dueUs) override;
    void schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs) override;
    void addTriggeredTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) override;
    void postTask(const ISchedulerTaskPtr& task) override;
    void removeTask(const ISchedulerTaskPtr& task) override;
    void removeTimedTask(const ISchedulerTaskPtr& task) override;
    void rescheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t dueUs) override;
    void runInterThreadTask(const std::shared_ptr<JInterThreadTask>& task) override;
    void cancelInterThreadTask(const std::shared_ptr<JInterThreadTask>& task) override;
    void runNotifyTask(const std::shared_ptr<QDTask>& task) override;
    void runOnce(uint32_t pollMs) override;
    QDResult monitorSocket(const JSocketPtr& socket, uint32_t events, ISocketEvent* listener) override;
    const ISchedulerClockPtr& getClock() const override { return timed_.getClock(); }

    // Replaces the parameters of the inter-thread pool; a pool that exists already keeps its own.
    void configureInterThreadPool(const QDString& name, uint32_t minThreads, uint32_t maxThreads,
                                  uint32_t idleSeconds);

private:
    friend class JSchedulerTestPeer;

    // How long the next wait may block, in microseconds.
    uint64_t waitTimeUs(uint32_t pollMs) const;
    // The readiness phase: waits up to waitUs for the wake-up descriptor and the monitored sockets,
    // then tells the listeners of the sockets found ready.
    void waitForSockets(uint64_t waitUs);
    QDDynamicThreadPool& interThreadPool();

    // First, so that it outlives the triggered list's waiters and the pools' last signals.
    const std::shared_ptr<JSchedulerWakeup> wakeup_;
    // Before the queues, so that the sockets are released last.
    JSelectMonitor monitor_;
    // The descriptors of one wait: the wake-up's (when it has one), then the monitor's. Kept between
    // passes so that a wait allocates nothing.
    std::vector<pollfd> watched_;
    JTimedTaskScheduler timed_;
    JTriggeredTaskScheduler triggered_;
    JImmediateTaskScheduler immediate_;
    // Null until runInterThreadTask or cancelInterThreadTask first needs it.
    std::unique_ptr<QDDynamicThreadPool> interThreadPool_;
    QDString interThreadPoolName_{"JInterThreadSchedulerPool"};
    uint32_t interThreadPoolMinThreads_ = 0;
    uint32_t interThreadPoolMaxThreads_ = 10;
    uint32_t interThreadPoolIdleSeconds_ = 30;
    // Null until runNotifyTask first needs it: "Notify", no permanent worker, one at most, 15 s idle.
    std::unique_ptr<QDDynamicThreadPool> notifyPool_;
};

}  // namespace sockets::jscheduler
