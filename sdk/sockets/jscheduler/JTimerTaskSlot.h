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

    bool isArmed() const { return armed_; }

    // Queues a one-shot task on scheduler, due at dueUs on its clock, that calls listener. Disarm an
    // armed task first: this one only replaces it. The task of an earlier arming is queued again
    // once nothing else holds it (no queue, no pass running it), which spares an allocation per
    // arming.
    void arm(IScheduler& scheduler, uint64_t dueUs, std::weak_ptr<Listener> listener) {
        if (task_ == nullptr || task_.use_count() != 1) {
            task_ = std::make_shared<Task>();
        }
        const std::shared_ptr<Task> task = task_;
        task->setListener(std::move(listener));
        armed_ = true;
        scheduler.scheduleTaskAt(task, dueUs);
    }

    // Moves the pending task, armed on scheduler, to be due at dueUs: what disarm then arm would
    // do, with the task and its listener kept. False, doing nothing, when none is pending.
    bool rearm(IScheduler& scheduler, uint64_t dueUs) {
        if (!armed_) {
            return false;
        }
        scheduler.rescheduleTaskAt(task_, dueUs);
        return true;
    }

    // Silences the pending task and withdraws it from scheduler, the one it was armed on. Nothing
    // when none is pending.
    void disarm(IScheduler* scheduler) {
        if (!armed_) {
            return;
        }
        armed_ = false;
        // Held here: the removal may end in code that arms this slot again.
        const std::shared_ptr<Task> task = task_;
        task->setListener({});
        if (scheduler != nullptr) {
            scheduler->removeTask(task);
        }
    }

    // Forgets the task: it has fired and left the queue, or its owner lets it fire into nobody.
    void forget() { armed_ = false; }

private:
    std::shared_ptr<Task> task_;  // the task of the last arming; empty before the first
    bool armed_ = false;          // task_ is queued and calls its listener
};

}  // namespace sockets::jscheduler
