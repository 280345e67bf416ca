// The timed-task queue of a scheduler: one-shot and periodic tasks in order of due time, fired by
// the timed phase of a pass. Delays and periods are given in milliseconds; due times are kept in
// microseconds on the scheduler's monotonic clock, so that a pass can sleep exactly until the next
// one. Owned by its JScheduler; its thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>

#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jscheduler {

class IScheduler;

class JTimedTaskScheduler {
public:
    // The answer of microsecondsUntilNextDue for an empty queue.
    static constexpr uint64_t kNothingDue = std::numeric_limits<uint64_t>::max();

    struct TimedTask {
        ISchedulerTaskPtr task;        // empty in an emptied entry being fired
        const void* object = nullptr;  // schedulerTaskObject of task, so that a search compares pointers
        uint64_t due = 0;              // microseconds on the scheduler's clock
        uint64_t period = 0;           // microseconds; 0 marks a one-shot task
        uint64_t order = 0;            // queueing order among equal due times
        // A one-shot entry moved later in place keeps its position (due, order) until the timed
        // phase reaches it, and the place it would have been queued at here.
        bool postponed = false;
        uint64_t postponedDue = 0;
        uint64_t postponedOrder = 0;

        bool isDue(uint64_t now) const { return due <= now; }
        bool isPeriodic() const { return period != 0; }
        void reschedule() { due += period; }
        // The due time the entry fires at.
        uint64_t firingDue() const { return postponed ? postponedDue : due; }
        // Debug line "Due time: %llu, present: %llu", both in milliseconds.
        void logFireDetails(uint64_t now) const;
    };

    explicit JTimedTaskScheduler(ISchedulerClockPtr clock);
    JTimedTaskScheduler(const JTimedTaskScheduler&) = delete;
    JTimedTaskScheduler& operator=(const JTimedTaskScheduler&) = delete;

    // A one-shot task due delayMs from now.
    void scheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs);
    // A periodic task first due periodMs from now; period 0 gives a one-shot task due now.
    void schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs);
    // An entry with an explicit due time on the scheduler's clock and period (0: one-shot), both in
    // microseconds.
    void scheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t due, uint64_t period);
    // Erases every entry of the task; a periodic task being fired is not queued again.
    void removeTask(const ISchedulerTaskPtr& task);
    // As removeTask for a one-shot task queued at most once: the search ends at its entry.
    void removeOneShotTask(const ISchedulerTaskPtr& task);
    // As removeTask then a one-shot scheduleTaskAt. A task whose only entry is one-shot and due no
    // later is moved in place: the inactivity timers of the network stages are re-armed on every
    // read, and this spares them a removal and a fresh insertion each time.
    void rescheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t due);
    // The timed phase: fires, in order, every entry due at one reading of the clock; a late
    // periodic task fires once for each period passed. A task that raises an exception is dropped.
    void runDueTasks(IScheduler* scheduler);
    // How long until the first entry is due: 0 when it is due already, kNothingDue when the queue is
    // empty.
    uint64_t microsecondsUntilNextDue() const;
    // Lets go of every queued task without running it; answers whether there was any. The queue is
    // emptied before the tasks are released, so their destructors may use the queue.
    bool releaseAll();
    // The clock due times are measured on; never null.
    const ISchedulerClockPtr& getClock() const { return clock_; }

private:
    // Erases the task's last entry, and with mayRepeat every other one too; a task being fired is
    // not queued again.
    void withdraw(const ISchedulerTaskPtr& task, bool mayRepeat);
    // Queues the entry behind every one queued earlier with the same due time.
    void queueTask(TimedTask&& entry);
    // Before the first entry due later than the new one, or due at the same time but queued later:
    // equal due times fire in queueing order.
    void insertTask(TimedTask&& entry);
    // The task's one entry in the queue when it is one-shot; null when it has none, several or a
    // periodic one.
    TimedTask* findOnlyOneShotEntry(const ISchedulerTaskPtr& task);

    // Ascending due times; among equal ones, in queueing order.
    std::deque<TimedTask> queue_;
    // The order of the next entry queued.
    uint64_t nextOrder_ = 0;
    // The entry whose task runs in the timed phase now; its task is empty otherwise, and a removal
    // of that task empties it.
    TimedTask firing_;
    // Never null.
    ISchedulerClockPtr clock_;
};

}  // namespace sockets::jscheduler
