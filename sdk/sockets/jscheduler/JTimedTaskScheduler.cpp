#include "sockets/jscheduler/JTimedTaskScheduler.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jscheduler/JExceptionGuard.h"

namespace sockets::jscheduler {

namespace {

constexpr uint64_t kTimedMicrosPerMilli = 1000;

}  // namespace

void JTimedTaskScheduler::TimedTask::logFireDetails(uint64_t now) const {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Due time: %llu, present: %llu",
                  static_cast<unsigned long long>(due / kTimedMicrosPerMilli),
                  static_cast<unsigned long long>(now / kTimedMicrosPerMilli));
}

JTimedTaskScheduler::JTimedTaskScheduler(ISchedulerClockPtr clock) : clock_(std::move(clock)) {
    QD_REQUIRE(clock_ != nullptr);
}

void JTimedTaskScheduler::scheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs) {
    scheduleTaskAt(task, clock_->getMicroseconds() + delayMs * kTimedMicrosPerMilli, 0);
}

void JTimedTaskScheduler::schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs) {
    const uint64_t periodUs = periodMs * kTimedMicrosPerMilli;
    scheduleTaskAt(task, clock_->getMicroseconds() + periodUs, periodUs);
}

void JTimedTaskScheduler::scheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t due, uint64_t period) {
    QD_REQUIRE(task != nullptr);
    TimedTask entry;
    entry.task = task;
    entry.object = schedulerTaskObject(task.get());
    entry.due = due;
    entry.period = period;
    queueTask(std::move(entry));
}

void JTimedTaskScheduler::removeTask(const ISchedulerTaskPtr& task) {
    withdraw(task, true);
}

void JTimedTaskScheduler::removeOneShotTask(const ISchedulerTaskPtr& task) {
    withdraw(task, false);
}

void JTimedTaskScheduler::withdraw(const ISchedulerTaskPtr& task, bool mayRepeat) {
    const void* const object = schedulerTaskObject(task.get());
    const auto holds = [object](const TimedTask& entry) { return entry.object == object; };
    // Every entry erased holds this very task, kept alive here until the queue is consistent
    // again: no destructor, which might remove tasks in turn, runs in the middle. Taken from the
    // entry it leaves, it costs no count of its own.
    ISchedulerTaskPtr kept;
    // Time-outs are mostly withdrawn in the reverse order of their arming, so the walk starts at the
    // back. A task has one entry or none but for a periodic one fired late, so the walk stops at the
    // last and erases it alone; only a second entry costs a sweep of the queue, and only a task that
    // may have one looks for it.
    // A plain step back per entry: the unrolled search of the library measures the distance first,
    // which costs more than the few entries a queue holds.
    auto last = queue_.end();
    do {
        if (last == queue_.begin()) {
            last = queue_.end();
            break;
        }
        --last;
    } while (last->object != object);
    if (last != queue_.end()) {
        kept = std::move(last->task);
        if (mayRepeat && std::find_if(queue_.begin(), last, holds) != last) {
            queue_.erase(std::remove_if(queue_.begin(), queue_.end(), holds), queue_.end());
        } else if (std::next(last) == queue_.end()) {
            queue_.pop_back();
        } else {
            queue_.erase(last);
        }
    }
    if (firing_.task != nullptr && firing_.object == object) {
        firing_ = TimedTask{};
    }
}

void JTimedTaskScheduler::rescheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t due) {
    QD_REQUIRE(task != nullptr);
    TimedTask* const entry = findOnlyOneShotEntry(task);
    const bool firing = firing_.task != nullptr && firing_.object == schedulerTaskObject(task.get());
    if (entry != nullptr && due >= entry->due && !firing) {
        entry->postponed = true;
        entry->postponedDue = due;
        entry->postponedOrder = nextOrder_++;
        return;
    }
    removeTask(task);
    scheduleTaskAt(task, due, 0);
}

void JTimedTaskScheduler::runDueTasks(IScheduler* scheduler) {
    const uint64_t now = clock_->getMicroseconds();
    while (!queue_.empty() && queue_.front().isDue(now)) {
        if (queue_.front().postponed) {
            // The entry only kept its place: it moves on to where it was rescheduled, and fires
            // from there when that is due already.
            TimedTask moved = std::move(queue_.front());
            queue_.pop_front();
            moved.due = moved.postponedDue;
            moved.order = moved.postponedOrder;
            moved.postponed = false;
            insertTask(std::move(moved));
            continue;
        }
        firing_ = std::move(queue_.front());
        queue_.pop_front();
        if (!firing_.isPeriodic()) {
            firing_.logFireDetails(now);
        }
        const ISchedulerTaskPtr task = firing_.task;
        const bool returned = callDroppingExceptions("Timed task", [&] { task->executeTask(scheduler); });
        TimedTask fired = std::move(firing_);
        firing_ = TimedTask{};
        if (returned && fired.task != nullptr && fired.isPeriodic()) {
            fired.reschedule();
            queueTask(std::move(fired));
        }
    }
}

uint64_t JTimedTaskScheduler::microsecondsUntilNextDue() const {
    if (queue_.empty()) {
        return kNothingDue;
    }
    // Entries after the first one not postponed fire no earlier than it.
    uint64_t due = kNothingDue;
    for (const TimedTask& entry : queue_) {
        due = std::min(due, entry.firingDue());
        if (!entry.postponed) {
            break;
        }
    }
    const uint64_t now = clock_->getMicroseconds();
    return due <= now ? 0 : due - now;
}

bool JTimedTaskScheduler::releaseAll() {
    TimedTask firing = std::move(firing_);
    firing_ = TimedTask{};
    std::deque<TimedTask> queue = std::move(queue_);
    queue_.clear();
    return firing.task != nullptr || !queue.empty();
}

void JTimedTaskScheduler::queueTask(TimedTask&& entry) {
    entry.order = nextOrder_++;
    insertTask(std::move(entry));
}

void JTimedTaskScheduler::insertTask(TimedTask&& entry) {
    // Time-outs armed with one delay come due in the order they are armed: most entries go last.
    if (queue_.empty() || entry.due > queue_.back().due ||
        (entry.due == queue_.back().due && entry.order > queue_.back().order)) {
        queue_.push_back(std::move(entry));
        return;
    }
    const auto position = std::upper_bound(
        queue_.begin(), queue_.end(), entry, [](const TimedTask& inserted, const TimedTask& queued) {
            return inserted.due < queued.due || (inserted.due == queued.due && inserted.order < queued.order);
        });
    queue_.insert(position, std::move(entry));
}

JTimedTaskScheduler::TimedTask* JTimedTaskScheduler::findOnlyOneShotEntry(const ISchedulerTaskPtr& task) {
    const void* const object = schedulerTaskObject(task.get());
    TimedTask* found = nullptr;
    for (TimedTask& entry : queue_) {
        if (entry.object == object) {
            if (found != nullptr || entry.isPeriodic()) {
                return nullptr;
            }
            found = &entry;
        }
    }
    return found;
}

}  // namespace sockets::jscheduler
