/*
 * Forwards a task's reports and queries through the weak director reference set by addTask,
 * passing this so the director finds the task by pointer; once the director is gone, calls do
 * nothing or return empty or 0.
 */
#include "sockets/jscheduler/JParallelTaskBase.h"

#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jscheduler {

void JParallelTaskBase::taskSucceeded() {
    // Held for the call, as the director may drop tasks inside it.
    if (const std::shared_ptr<JParallelDirector> director = director_.lock()) {
        director->onTaskSucceeded(this);
    }
}

void JParallelTaskBase::taskEnded() {
    if (const std::shared_ptr<JParallelDirector> director = director_.lock()) {
        director->onTaskEnded(this);
    }
}

uint32_t JParallelTaskBase::getRemainingTime() const {
    const std::shared_ptr<JParallelDirector> director = director_.lock();
    return director != nullptr ? director->getRemainingTime() : 0;
}

std::shared_ptr<JParallelDirector> JParallelTaskBase::getDirector() const {
    return director_.lock();
}

}  // namespace sockets::jscheduler
