// The operations of a single-threaded event loop. Objects that run on a scheduler hold it by raw
// pointer; its owner (a driver thread or a local owner) holds the object and must outlive them.
// Every operation, and every callback the scheduler makes, happens on the one thread that calls
// runOnce; other threads never call it.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/ISchedulerTask.h"

class QDEvent;

namespace sockets::jscheduler {

class IScheduler {
public:
    virtual ~IScheduler() = default;

    // Queues a one-shot task due delayMs from now. A task queued with delay 0 during a pass runs
    // in the timed phase of that pass.
    virtual void scheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs) = 0;
    // Queues a task due periodMs from now and every periodMs after; a late task catches up one
    // period at a time. Period 0 makes a one-shot task due now.
    virtual void schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs) = 0;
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
    // One pass: the wait of at most pollMs for socket readiness (with nothing to watch, a sleep of
    // pollMs), then the due timed tasks, the signalled triggered tasks and the FIFO, in this order.
    // A task that raises an exception is logged and dropped; the pass goes on.
    virtual void runOnce(uint32_t pollMs) = 0;
};

}  // namespace sockets::jscheduler
