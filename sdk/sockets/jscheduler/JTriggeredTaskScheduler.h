// The triggered-task list of a scheduler: tasks that run once when their event is set. Events are
// tested (not waited on) once per pass, in insertion order. Owned by its JScheduler; its thread
// only, though any thread may set the events.
#pragma once

#include <list>
#include <memory>

#include "sockets/jscheduler/ISchedulerTask.h"

class QDEvent;

namespace sockets::jscheduler {

class IScheduler;

class JTriggeredTaskScheduler {
public:
    JTriggeredTaskScheduler() = default;
    JTriggeredTaskScheduler(const JTriggeredTaskScheduler&) = delete;
    JTriggeredTaskScheduler& operator=(const JTriggeredTaskScheduler&) = delete;

    // Appends the entry; one added during the triggered phase is examined in that phase.
    void addTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event);
    // Removes the first entry of the task only: a task added twice stays in the list once.
    void removeTask(const ISchedulerTaskPtr& task);
    // The triggered phase: each entry whose event tests set (consuming the signal of an auto-reset
    // event) leaves the list, then its task runs. A task that raises an exception is dropped.
    void runSignalledTasks(IScheduler* scheduler);
    // Lets go of every entry without running it; answers whether there was any. The list is
    // emptied before the tasks are released, so their destructors may use it.
    bool releaseAll();

private:
    struct Entry {
        ISchedulerTaskPtr task;
        std::shared_ptr<QDEvent> event;
    };

    // In insertion order.
    std::list<Entry> entries_;
    // The next entry the running phase examines; entries_.end() outside a phase.
    std::list<Entry>::iterator cursor_ = entries_.end();
};

}  // namespace sockets::jscheduler
