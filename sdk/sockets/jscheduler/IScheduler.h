// The operations of a single-threaded event loop. Objects that run on a scheduler hold it by raw
// pointer; its owner (a driver thread or a local owner) holds the object and must outlive them.
// Every operation, and every callback the scheduler makes, happens on the one thread that calls
// runOnce; other threads never call it.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/ISchedulerTask.h"

class QDEvent;
class QDTask;

namespace sockets::jscheduler {

class ISocketEvent;
class JInterThreadTask;
class JSocket;

class IScheduler {
public:
    virtual ~IScheduler() = default;

    // Queues a one-shot task due delayMs from now. A task queued with delay 0 during a pass runs
    // in the timed phase of that pass.
    virtual void scheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs) = 0;
    // Queues a task due periodMs from now and every periodMs after; a late task catches up one
    // period at a time. Period 0 makes a one-shot task due now.
    virtual void schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs) = 0;
    // Queues a one-shot task due at dueUs on the scheduler's clock (getClock): for a time-out that
    // keeps a deadline too, so that both come from one reading of the clock.
    virtual void scheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t dueUs) = 0;
    // As removeTask then scheduleTaskAt; may be cheaper for a task already queued to be due no
    // later.
    virtual void rescheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t dueUs) {
        removeTask(task);
        scheduleTaskAt(task, dueUs);
    }
    // As rescheduleTaskAt, due delayMs from now.
    void rescheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs) {
        rescheduleTaskAt(task, getClock()->getMicroseconds() + uint64_t{delayMs} * 1000);
    }
    // Runs the task once, in the first triggered phase that finds the event set; the task leaves
    // the list before it runs and adds itself again to run on a later signal.
    virtual void addTriggeredTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) = 0;
    // Appends the task to the immediate FIFO: it runs in this pass when posted before the FIFO
    // phase ends, else in the next one.
    virtual void postTask(const ISchedulerTaskPtr& task) = 0;
    // Withdraws the task from the timed queue (every entry, and a periodic task being fired is not
    // queued again), the triggered list (its first entry only) and the FIFO (every entry). A task
    // in no queue is left alone.
    virtual void removeTask(const ISchedulerTaskPtr& task) = 0;
    // Withdraws a one-shot task that only scheduleTaskAt and rescheduleTaskAt ever queue, and only
    // while it is not queued already (a time-out's own task): as removeTask, but a scheduler may
    // stop at the task's one timed entry and leave the other queues unsearched.
    virtual void removeTimedTask(const ISchedulerTaskPtr& task) { removeTask(task); }
    // Hands the task's blocking work to the scheduler's inter-thread pool (made on first use) and
    // its completion to the triggered list: the completion runs on this thread in the first pass
    // after the work has ended. When the pool refuses the work, the completion runs with that
    // failure as the task's result.
    virtual void runInterThreadTask(const std::shared_ptr<JInterThreadTask>& task) = 0;
    // Withdraws the task's completion. Work already queued or running on the pool goes on to its
    // end; its completion never runs.
    virtual void cancelInterThreadTask(const std::shared_ptr<JInterThreadTask>& task) = 0;
    // Runs the task on the scheduler's notify pool (made on first use), one notify task at a time in
    // posting order; the scheduler keeps no reference and learns nothing of the outcome.
    virtual void runNotifyTask(const std::shared_ptr<QDTask>& task) = 0;
    // One pass: the wait for socket readiness or for work from another thread, then the due timed
    // tasks, the signalled triggered tasks and the FIFO, in this order. The wait lasts at most
    // pollMs, ends when the first timed task is due, and does not block at all when the FIFO holds
    // work or a triggered task was added since the last triggered phase. A task that raises an
    // exception is logged and dropped; the pass goes on.
    virtual void runOnce(uint32_t pollMs) = 0;
    // Watches the socket for the events (bits of ISocketEvent::Event) and tells the listener, in the
    // readiness phase of the passes from the next on, which of them it found ready; a socket already
    // watched gets the new events and listener. No events or no listener withdraws the socket (at
    // once, also for a dispatch under way). The scheduler holds the socket until it is withdrawn and
    // only points at the listener. 2012 "No more sockets can be monitored" when 1024 sockets are
    // watched already; 2005 for a null socket.
    virtual QDResult monitorSocket(const std::shared_ptr<JSocket>& socket, uint32_t events,
                                   ISocketEvent* listener) = 0;
    // The clock the scheduler's due times are measured on; deadlines of the objects on it read the
    // same clock, so that a test's fake clock moves both. The uptime clock unless overridden.
    virtual const ISchedulerClockPtr& getClock() const { return ISchedulerClock::uptime(); }
};

}  // namespace sockets::jscheduler
