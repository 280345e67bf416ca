/*
 * Keeps all shared state under one mutex: the posted work, the timers by id, the ended flag and
 * each performAndWait caller's WaitState. post and startTimer add under the lock, then call the
 * subclass's wake() outside it. The main thread's runReady() swaps the queue out and runs it
 * unlocked, marking each waiter kRan. It then runs the due timers one at a time. end() swaps out
 * the queue, clears the timers and marks waiters kDropped; from then on enqueue and startTimer
 * refuse.
 */
#include "platform/mainloop/QueuedMainLoop.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::mainloop {

namespace {

uint64_t microseconds(std::chrono::microseconds duration) {
    // Negative durations count as zero, so a negative delay is due at once and a negative
    // tolerance adds nothing.
    return duration.count() > 0 ? static_cast<uint64_t>(duration.count()) : 0;
}

}  // namespace

QueuedMainLoop::QueuedMainLoop(logline::LogLine log)
    : mainThread_(std::this_thread::get_id()), log_(std::move(log)) {}

bool QueuedMainLoop::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

bool QueuedMainLoop::post(Task task) {
    return enqueue({std::move(task), nullptr});
}

bool QueuedMainLoop::performAndWait(Task task) {
    // Queueing and waiting here would block the only thread that runs the queue, so on the main
    // thread the task runs inline.
    if (isMainThread()) {
        if (hasEnded()) {
            dropped();
            return false;
        }
        task();
        return true;
    }
    // Shared between this caller and the queued Work, and only read or written under lock_.
    auto waiter = std::make_shared<WaitState>(WaitState::kPending);
    if (!enqueue({std::move(task), waiter})) {
        return false;
    }
    std::unique_lock<std::mutex> hold(lock_);
    // Woken by runReady or end. The predicate also covers a notify that came before the wait
    // began.
    finished_.wait(hold, [&] { return *waiter != WaitState::kPending; });
    return *waiter == WaitState::kRan;
}

TimerId QueuedMainLoop::startTimer(std::chrono::microseconds delay, std::chrono::microseconds tolerance,
                                   bool repeats, Task task) {
    TimerId id = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (ended_) {
            return 0;
        }
        Timer timer;
        timer.due = nowMicroseconds() + microseconds(delay);
        // A repeating timer without a delay would keep the main thread busy with nothing else.
        timer.interval = repeats ? std::max<uint64_t>(microseconds(delay), 1) : 0;
        timer.tolerance = microseconds(tolerance);
        timer.task = std::make_shared<const Task>(std::move(task));
        // Pre-increment, so the first id is 1 and 0 stays free as the refusal value.
        id = ++lastTimer_;
        timers_.emplace(id, std::move(timer));
    }
    // The new timer may fall due before the deadline the main thread is waiting toward, so the
    // main thread must look again.
    wake();
    return id;
}

void QueuedMainLoop::cancelTimer(TimerId timer) {
    std::lock_guard<std::mutex> hold(lock_);
    // An unknown id erases nothing. A task already taken by takeDueTimer holds its own pointer and
    // finishes.
    timers_.erase(timer);
}

void QueuedMainLoop::end() {
    std::deque<Work> dropped;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (ended_) {
            return;
        }
        ended_ = true;
        // Swapped out, so that notifying and logging happen after the lock is released.
        dropped.swap(work_);
        timers_.clear();
        for (Work& work : dropped) {
            if (work.waiter) {
                *work.waiter = WaitState::kDropped;
            }
        }
    }
    // Each released waiter sees kDropped and returns false.
    finished_.notify_all();
    if (!dropped.empty() && log_) {
        log_("Main loop ended with " + std::to_string(dropped.size()) + " calls not run; they were dropped");
    }
    // Lets a driver that is blocked waiting for work see the end.
    wake();
}

bool QueuedMainLoop::hasEnded() const {
    std::lock_guard<std::mutex> hold(lock_);
    return ended_;
}

void QueuedMainLoop::runReady() {
    std::deque<Work> ready;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Only work posted before this point runs in this turn; tasks that post put new work into
        // the emptied queue for the next turn.
        ready.swap(work_);
    }
    for (Work& work : ready) {
        // Runs without the lock, so a task may post, start or cancel timers, or end the loop.
        work.task();
        if (work.waiter) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                *work.waiter = WaitState::kRan;
            }
            finished_.notify_all();
        }
    }

    // One now for the whole pass. A rescheduled timer's new due time is after now, and timers
    // started during the pass are not listed, so each timer runs at most once per call.
    const uint64_t now = nowMicroseconds();
    std::vector<TimerId> due;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [id, timer] : timers_) {
            if (timer.due <= now) {
                due.push_back(id);
            }
        }
    }
    // One at a time, since a timer's task may cancel a timer that is due as well.
    for (const TimerId id : due) {
        // Null when an earlier task in this pass cancelled the timer.
        if (const std::shared_ptr<const Task> task = takeDueTimer(id, now)) {
            (*task)();
        }
    }
}

bool QueuedMainLoop::hasReady() const {
    const uint64_t now = nowMicroseconds();
    std::lock_guard<std::mutex> hold(lock_);
    if (!work_.empty()) {
        return true;
    }
    for (const auto& entry : timers_) {
        if (entry.second.due <= now) {
            return true;
        }
    }
    return false;
}

std::optional<uint64_t> QueuedMainLoop::nextDeadline() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::optional<uint64_t> deadline;
    for (const auto& entry : timers_) {
        // A timer's latest moment is its due time plus its tolerance: due 60000 with tolerance
        // 30000 gives 90000.
        const uint64_t latest = entry.second.due + entry.second.tolerance;
        if (!deadline || latest < *deadline) {
            deadline = latest;
        }
    }
    return deadline;
}

// Adds the work under the lock, or logs and refuses it after the end; wake() comes after the lock
// is released, as the subclass contract requires.
bool QueuedMainLoop::enqueue(Work work) {
    bool accepted = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!ended_) {
            work_.push_back(std::move(work));
            accepted = true;
        }
    }
    if (!accepted) {
        dropped();
        return false;
    }
    wake();
    return true;
}

std::shared_ptr<const Task> QueuedMainLoop::takeDueTimer(TimerId id, uint64_t now) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = timers_.find(id);
    // Checked again under the lock, because the timer may have been cancelled since runReady
    // listed it.
    if (found == timers_.end() || found->second.due > now) {
        return nullptr;
    }
    Timer& timer = found->second;
    std::shared_ptr<const Task> task = timer.task;
    if (timer.interval == 0) {
        timers_.erase(found);
    } else {
        // Runs missed while the main thread was busy are skipped, not caught up on.
        const uint64_t missed = (now - timer.due) / timer.interval;
        // Example: due 60000, interval 60000, now 60000 gives missed 0 and a new due time of
        // 120000.
        timer.due += (missed + 1) * timer.interval;
    }
    // Handed out as a shared pointer, so the task stays alive while it runs even if cancelTimer
    // erases the timer.
    return task;
}

void QueuedMainLoop::dropped() const {
    if (log_) {
        log_("Main loop has ended: a call for the main thread was dropped");
    }
}

}  // namespace platform::mainloop
