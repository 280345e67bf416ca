// A unit of work run on a scheduler's thread. Queues hold tasks by shared pointer; the scheduler
// keeps its own reference for the duration of executeTask, so a task may drop the last outside
// reference to itself while it runs.
//
// A task is its complete object: every queue compares tasks with isSameSchedulerTask, which looks
// through to the object that holds the ISchedulerTask part. A class that reaches ISchedulerTask
// through two bases, or hands itself over through an aliasing pointer, is therefore still removed
// by any pointer to it.
#pragma once

#include <memory>

namespace sockets::jscheduler {

class IScheduler;

class ISchedulerTask {
public:
    virtual ~ISchedulerTask() = default;

    // The work, on the scheduler's thread; scheduler is the one running the task.
    virtual void executeTask(IScheduler* scheduler) = 0;
};

using ISchedulerTaskPtr = std::shared_ptr<ISchedulerTask>;

// The complete object a pointer leads to, which identifies the task; null for null.
inline const void* schedulerTaskObject(const ISchedulerTask* task) {
    return task != nullptr ? dynamic_cast<const void*>(task) : nullptr;
}

// Whether two pointers lead to the same task object (null matches only null).
inline bool isSameSchedulerTask(const ISchedulerTask* first, const ISchedulerTask* second) {
    if (first == second) {
        return true;
    }
    if (first == nullptr || second == nullptr) {
        return false;
    }
    return dynamic_cast<const void*>(first) == dynamic_cast<const void*>(second);
}

}  // namespace sockets::jscheduler
