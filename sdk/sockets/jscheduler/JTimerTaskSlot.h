// The one pending task of a time-out helper, armed on a scheduler and disarmed again. A disarmed
// task has its listener cleared before it is withdrawn, so it calls nobody even when it is already
// due in the running pass. Shared by the three time-out helpers; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jscheduler {

template <class Task>
class JTimerTaskSlot {
public:
    using Listener = typename Task::Listener;

    bool isArmed() const { return task_ != nullptr; }

    // Queues a fresh one-shot task on scheduler, due in timeoutMs, that calls listener. Disarm an
    // armed task first: this one only replaces it.
    void arm(IScheduler& scheduler, uint32_t timeoutMs, std::weak_ptr<Listener> listener) {
        const std::shared_ptr<Task> task = std::make_shared<Task>();
        task->setListener(std::move(listener));
        task_ = task;
        scheduler.scheduleTask(task, timeoutMs);
    }

    // Moves the pending task, armed on scheduler, to be due timeoutMs from now: what disarm then arm
    // would do, with the task and its listener kept. False, doing nothing, when none is pending.
    bool rearm(IScheduler& scheduler, uint32_t timeoutMs) {
        if (task_ == nullptr) {
            return false;
        }
        scheduler.rescheduleTask(task_, timeoutMs);
        return true;
    }

    // Silences the pending task and withdraws it from scheduler, the one it was armed on. Nothing
    // when none is pending.
    void disarm(IScheduler* scheduler) {
        if (task_ == nullptr) {
            return;
        }
        const std::shared_ptr<Task> task = std::move(task_);
        task_ = nullptr;
        task->setListener({});
        if (scheduler != nullptr) {
            scheduler->removeTask(task);
        }
    }

    // The task has fired and left the queue.
    void forget() { task_ = nullptr; }

private:
    std::shared_ptr<Task> task_;  // empty when nothing is armed
};

}  // namespace sockets::jscheduler
