// The immediate FIFO of a scheduler: tasks posted to run in the last phase of the current or the
// next pass, in posting order. Owned by its JScheduler; its thread only.
#pragma once

#include <deque>

#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jscheduler {

class IScheduler;

class JImmediateTaskScheduler {
public:
    JImmediateTaskScheduler() = default;
    JImmediateTaskScheduler(const JImmediateTaskScheduler&) = delete;
    JImmediateTaskScheduler& operator=(const JImmediateTaskScheduler&) = delete;

    void postTask(const ISchedulerTaskPtr& task);
    // Removes every entry of the task.
    void removeTask(const ISchedulerTaskPtr& task);
    // The FIFO phase: runs tasks from the front until the FIFO is empty, those posted meanwhile
    // included. A task that raises an exception is dropped.
    void runTasks(IScheduler* scheduler);
    bool isEmpty() const { return fifo_.empty(); }
    // Lets go of every task without running it; answers whether there was any. The FIFO is
    // emptied before the tasks are released, so their destructors may use it.
    bool releaseAll();

private:
    std::deque<ISchedulerTaskPtr> fifo_;
};

}  // namespace sockets::jscheduler
