// The triggered-task list of a scheduler: tasks that run once when their event is set. Events are
// tested (not waited on) once per pass, in insertion order; each entry also registers a waiter on
// its event that signals the scheduler's wake-up, so that a set from another thread ends the
// scheduler's wait at once. Owned by its JScheduler; its thread only, though any thread may set
// the events.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "sockets/jscheduler/ISchedulerTask.h"
#include "sockets/jscheduler/JSchedulerWakeup.h"

class QDEvent;

namespace sockets::jscheduler {

class IScheduler;

class JTriggeredTaskScheduler {
public:
    // Entries signal wakeup, which must outlive the list.
    explicit JTriggeredTaskScheduler(JSchedulerWakeup& wakeup) : wakeup_(wakeup) {}
    JTriggeredTaskScheduler(const JTriggeredTaskScheduler&) = delete;
    JTriggeredTaskScheduler& operator=(const JTriggeredTaskScheduler&) = delete;

    // Appends the entry; one added during the triggered phase is examined in that phase.
    void addTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event);
    // Removes the first entry of the task only: a task added twice stays in the list once.
    void removeTask(const ISchedulerTaskPtr& task);
    // The triggered phase: each entry whose event tests set (consuming the signal of an auto-reset
    // event) leaves the list, then its task runs. A task that raises an exception is dropped.
    void runSignalledTasks(IScheduler* scheduler);
    // Whether an entry was added after the last triggered phase: its event may have been set before
    // its waiter was registered, so only the next phase's test can tell, and the wait before it must
    // not block.
    bool hasUntestedTasks() const { return untested_; }
    // Lets go of every entry without running it; answers whether there was any. The list is
    // emptied before the tasks are released, so their destructors may use it.
    bool releaseAll();

private:
    // Registered on its event for its whole life; nodes never move, so neither does the waiter.
    struct Entry {
        Entry(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event, JSchedulerWakeup& wakeup,
              uint64_t sequence);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        ISchedulerTaskPtr task;
        std::shared_ptr<QDEvent> event;
        JSchedulerWakeup::Waiter waiter;
        uint64_t sequence;  // order of addition; increases along the list
    };

    // The first entry added after the one with sequence `examined`, or the end.
    std::list<Entry>::iterator firstAddedAfter(uint64_t examined);

    JSchedulerWakeup& wakeup_;  // the scheduler's; outlives the list
    // In insertion order.
    std::list<Entry> entries_;
    // The next entry the running phase examines; entries_.end() outside a phase.
    std::list<Entry>::iterator cursor_ = entries_.end();
    uint64_t nextSequence_ = 0;  // sequence of the next entry added
    bool inPhase_ = false;       // a triggered phase is running
    bool untested_ = false;      // an entry was added outside a phase since the last phase began
};

}  // namespace sockets::jscheduler
