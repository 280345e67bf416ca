// The one pending task of a time-out helper, armed on a scheduler and disarmed again. A disarmed
// task is silenced before it is withdrawn, so it calls nobody even when it is already due in the
// running pass. Shared by the three time-out helpers; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jscheduler {

template <class Task>
class JTimerTaskSlot {
public:
    using Listener = typename Task::Listener;

    bool isArmed() const { return armed_; }

    // What the next arm needs to call as, part of owner (which derives from
    // std::enable_shared_from_this): nothing while the task of an earlier arming holds a listener
    // that still lives, since the owner of a slot never changes; otherwise owner's weak pointer as
    // as, a failed requirement when owner is not held by a shared pointer (weakSelfAs).
    template <class Owner>
    std::weak_ptr<Listener> listenerFor(Owner& owner, Listener* as) const {
        if (task_ != nullptr && !task().getListener().expired()) {
            return {};
        }
        return weakSelfAs<Listener>(owner, as);
    }

    // Queues a one-shot task on scheduler, due at dueUs on its clock, that calls listener, or the
    // one an earlier arming's task holds when listener is empty (as listenerFor answers). Disarm an
    // armed task first: this one only replaces it. The task of an earlier arming is queued again
    // once nothing else holds it (no queue, no pass running it), which spares an allocation per
    // arming; one that a pass still holds stays silenced.
    void arm(IScheduler& scheduler, uint64_t dueUs, std::weak_ptr<Listener> listener) {
        if (task_ == nullptr || task_.use_count() != 1) {
            std::shared_ptr<Task> fresh = std::make_shared<Task>();
            fresh->setListener(listener.expired() ? task().getListener() : std::move(listener));
            task_ = std::move(fresh);
        } else if (!listener.expired()) {
            task().setListener(std::move(listener));
        }
        task().setArmed(true);
        armed_ = true;
        scheduler.scheduleTaskAt(task_, dueUs);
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
        task().setArmed(false);
        // The slot keeps its own reference, so the queue's, released here, runs no code that could
        // touch the slot during the removal.
        if (scheduler != nullptr) {
            scheduler->removeTimedTask(task_);
        }
    }

    // Forgets the task: it has fired and left the queue, or its owner lets it fire into nobody.
    void forget() { armed_ = false; }

private:
    // The object of task_, which is always a Task made here.
    Task& task() const { return static_cast<Task&>(*task_); }

    // The task of the last arming, typed as the scheduler takes it, so that no call to the scheduler
    // converts it; empty before the first.
    ISchedulerTaskPtr task_;
    bool armed_ = false;  // task_ is queued and calls its listener
};

}  // namespace sockets::jscheduler
