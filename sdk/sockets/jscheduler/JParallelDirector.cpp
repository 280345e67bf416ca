/*
 * Implements the director's queue and its reactions to its tasks. start and restartTimeout arm the
 * time-out and call dispatch, which moves tasks from pending_ to running_ and starts them. Tasks
 * report back through onTaskEnded and onTaskSucceeded, which find them in running_ by pointer.
 * active_ is false while dispatch runs, so a report made inside a task's start only removes that
 * task. stopped_, set by stopRunning, ends the dispatch loop and makes further dispatches do
 * nothing until the next start.
 */
#include "sockets/jscheduler/JParallelDirector.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JExceptionGuard.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jscheduler {

QDResult JParallelDirector::create(std::shared_ptr<JParallelDirector>& director) {
    try {
        // Only this class can make a CreateTag, so outside code gets a director only through this
        // call, always owned by a shared pointer.
        director = std::make_shared<JParallelDirector>(CreateTag{});
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

JParallelDirector::JParallelDirector(CreateTag) {}

void JParallelDirector::setListener(std::weak_ptr<IParallelDirectorListener> listener) {
    listener_ = std::move(listener);
}

void JParallelDirector::setMaxConcurrent(uint32_t maxConcurrent) {
    maxConcurrent_ = maxConcurrent;
}

void JParallelDirector::addTask(const JParallelTaskBasePtr& task) {
    QD_REQUIRE(task != nullptr);
    // The task holds its director weakly, so a task kept alive elsewhere does not keep the
    // director alive, and its reports do nothing once the director is gone.
    task->director_ = weakSelfAs<JParallelDirector>(*this, this);
    pending_.push_back(task);
}

void JParallelDirector::addTaskFront(const JParallelTaskBasePtr& task) {
    QD_REQUIRE(task != nullptr);
    task->director_ = weakSelfAs<JParallelDirector>(*this, this);
    pending_.push_front(task);
    // Only while tasks run; otherwise the task waits for start or restartTimeout. Under a full
    // limit this dispatch starts nothing, and the task waits for the next free slot.
    if (active_) {
        dispatch(false);
    }
}

void JParallelDirector::clearPending() {
    pending_.clear();
}

void JParallelDirector::start(IScheduler* scheduler, uint32_t timeoutMs) {
    startTimeout(scheduler, timeoutMs);
    stopped_ = false;
    dispatch(false);
}

void JParallelDirector::restartTimeout() {
    if (active_) {
        return;
    }
    // Reuses the scheduler and deadline of the previous start, so the run keeps one budget:
    // stopped 400 ms into 1000, it re-arms for 600.
    startTimeout(scheduler_, deadline_.getRemaining());
    stopped_ = false;
    dispatch(false);
}

void JParallelDirector::stop() {
    cancelTimeout();
    stopRunning();
}

bool JParallelDirector::hasFreeSlot() const {
    // Counts pending tasks too: limit 3 with 1 running and 2 pending gives 3 < 3, false, although
    // isFull is false.
    return !hasLimit() || running_.size() + pending_.size() < maxConcurrent_;
}

bool JParallelDirector::isFull() const {
    return hasLimit() && running_.size() >= maxConcurrent_;
}

bool JParallelDirector::hasLimit() const {
    return maxConcurrent_ != 0;
}

void JParallelDirector::_onTimeout() {
    // Cancels before telling the listener, so no task is still running when the listener hears of
    // the time-out.
    stopRunning();
    if (const std::shared_ptr<IParallelDirectorListener> listener = listener_.lock()) {
        listener->onParallelTimeout();
    }
}

void JParallelDirector::dispatch(bool notifyCapacity) {
    if (stopped_) {
        return;
    }
    active_ = false;
    // stopped_ is checked on each round because a task deciding inside its start stops the
    // director; the later pending tasks then stay queued.
    while (!pending_.empty() && !stopped_ && !isFull()) {
        // The task enters running_ before its start, so a report from inside start finds it there;
        // a throwing start takes it out again and the exception is dropped.
        const IParallelTaskPtr task = std::move(pending_.front());
        pending_.pop_front();
        running_.push_back(task);
        if (!callDroppingExceptions("Parallel task start", [&] { task->start(scheduler_); })) {
            removeRunning(task.get());
        }
    }
    const std::shared_ptr<IParallelDirectorListener> listener = listener_.lock();
    // A task decided during the loop and onTaskSucceeded already told the listener, so nothing
    // more is reported.
    if (stopped_) {
        active_ = false;
        return;
    }
    active_ = !running_.empty();
    // Nothing runs either because no task was pending or because each one ended inside its start;
    // the time-out is disarmed so it cannot fire after the finish.
    if (running_.empty()) {
        cancelTimeout();
        if (listener != nullptr) {
            listener->onParallelTasksFinished(false);
        }
    } else if (notifyCapacity && hasLimit() && running_.size() < maxConcurrent_) {
        if (listener != nullptr) {
            listener->onParallelCapacityAvailable();
        }
    }
}

void JParallelDirector::stopRunning() {
    // Flags are set before the cancels, and each task leaves running_ before its cancel, so a task
    // reporting its end from cancel is not found and causes no dispatch.
    active_ = false;
    stopped_ = true;
    while (!running_.empty()) {
        const IParallelTaskPtr task = std::move(running_.front());
        running_.pop_front();
        callDroppingExceptions("Parallel task cancel", [&] { task->cancel(); });
    }
}

bool JParallelDirector::removeRunning(const IParallelTask* task) {
    const auto found =
        std::find_if(running_.begin(), running_.end(),
                     [task](const IParallelTaskPtr& running) { return running.get() == task; });
    if (found == running_.end()) {
        return false;
    }
    // Released once the list is consistent again: the task's destructor may reach the director.
    const IParallelTaskPtr removed = std::move(*found);
    running_.erase(found);
    return true;
}

void JParallelDirector::onTaskEnded(const IParallelTask* task) {
    // A task already removed (ended twice, or cancelled) is ignored. Inside a dispatch active_ is
    // false, so the running loop takes the freed slot itself.
    if (removeRunning(task) && active_) {
        dispatch(true);
    }
}

void JParallelDirector::onTaskSucceeded(const IParallelTask* task) {
    // Only the first success among running tasks counts; later successes, and any after a stop,
    // are ignored.
    if (!removeRunning(task)) {
        return;
    }
    cancelTimeout();
    // The winner is already out of running_, so only the other tasks are cancelled.
    stopRunning();
    if (const std::shared_ptr<IParallelDirectorListener> listener = listener_.lock()) {
        listener->onParallelTasksFinished(true);
    }
}

}  // namespace sockets::jscheduler
