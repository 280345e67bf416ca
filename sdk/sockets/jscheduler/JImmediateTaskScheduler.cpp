/*
 * Keeps the immediate FIFO as a deque of shared task pointers that runTasks drains from the front;
 * removeTask and releaseAll release tasks only after the deque is consistent again.
 */
#include "sockets/jscheduler/JImmediateTaskScheduler.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JExceptionGuard.h"

namespace sockets::jscheduler {

void JImmediateTaskScheduler::postTask(const ISchedulerTaskPtr& task) {
    // removeTask marks removed entries as null and then erases every null, so a null task must
    // never be queued.
    QD_REQUIRE(task != nullptr);
    fifo_.push_back(task);
}

void JImmediateTaskScheduler::removeTask(const ISchedulerTaskPtr& task) {
    // Released on return, when the FIFO is consistent again.
    std::vector<ISchedulerTaskPtr> released;
    // All matching entries are taken, and each moved-from slot becomes null.
    for (ISchedulerTaskPtr& queued : fifo_) {
        if (isSameSchedulerTask(queued.get(), task.get())) {
            released.push_back(std::move(queued));
        }
    }
    if (!released.empty()) {
        // One erase pass drops every slot nulled above.
        fifo_.erase(std::remove(fifo_.begin(), fifo_.end(), nullptr), fifo_.end());
    }
}

void JImmediateTaskScheduler::runTasks(IScheduler* scheduler) {
    while (!fifo_.empty()) {
        // The task leaves the FIFO before it runs, so it may post, remove or release tasks
        // meanwhile; the local pointer keeps it alive for the call.
        const ISchedulerTaskPtr task = std::move(fifo_.front());
        fifo_.pop_front();
        callDroppingExceptions("Posted task", [&] { task->executeTask(scheduler); });
    }
}

bool JImmediateTaskScheduler::releaseAll() {
    // A moved-from deque has an unspecified state, so clear makes fifo_ surely empty before the
    // local copy's tasks are released at return.
    std::deque<ISchedulerTaskPtr> fifo = std::move(fifo_);
    fifo_.clear();
    return !fifo.empty();
}

}  // namespace sockets::jscheduler
