/*
 * Keeps the triggered list in insertion order and runs it once per pass. Each entry registers a
 * waiter on its event for as long as it lives, and a shared cursor lets removal and addition
 * during a phase stay consistent with the entry the phase examines next. An entry that fires
 * leaves the list before its task runs.
 */
#include "sockets/jscheduler/JTriggeredTaskScheduler.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDEvent.h"
#include "sockets/jscheduler/JExceptionGuard.h"

namespace sockets::jscheduler {

JTriggeredTaskScheduler::Entry::Entry(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event,
                                      JSchedulerWakeup& wakeup, uint64_t sequence)
    : task(task), event(event), waiter(wakeup), sequence(sequence) {
    // Registered here and removed in the destructor, so an entry's waiter is on its event exactly
    // as long as the entry is in a list node.
    this->event->addWaiter(&waiter);
}

JTriggeredTaskScheduler::Entry::~Entry() {
    event->removeWaiter(&waiter);
}

void JTriggeredTaskScheduler::addTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) {
    QD_REQUIRE(task != nullptr && event != nullptr);
    entries_.emplace_back(task, event, wakeup_, nextSequence_++);
    if (!inPhase_) {
        // During a phase a new entry is still reached by this phase's cursor, so only additions
        // made outside a phase need the next wait not to block.
        untested_ = true;
    }
}

void JTriggeredTaskScheduler::removeTask(const ISchedulerTaskPtr& task) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return isSameSchedulerTask(entry.task.get(), task.get());
    });
    if (found == entries_.end()) {
        return;
    }
    // If the running phase was about to examine this entry, the cursor steps past it rather than
    // being left on a node that is about to be destroyed.
    if (found == cursor_) {
        ++cursor_;
    }
    // Unlinked first and released on return, when the list is consistent again.
    std::list<Entry> removed;
    // The entry's destructor (removing the waiter, releasing the task) runs only when removed goes
    // out of scope, after entries_ is consistent again.
    removed.splice(removed.end(), entries_, found);
}

void JTriggeredTaskScheduler::runSignalledTasks(IScheduler* scheduler) {
    inPhase_ = true;
    untested_ = false;
    cursor_ = entries_.begin();
    while (cursor_ != entries_.end()) {
        // test consumes the signal of an auto-reset event, so an entry fires once per set.
        if (cursor_->event->test().getCode() != QDStatus::eYes) {
            ++cursor_;
            continue;
        }
        const uint64_t examined = cursor_->sequence;
        std::list<Entry> fired;
        // The entry leaves the list and is destroyed before its task runs, so the task may add or
        // remove entries; the local copy keeps the task alive.
        fired.splice(fired.end(), entries_, cursor_++);
        const ISchedulerTaskPtr task = fired.front().task;
        fired.clear();
        callDroppingExceptions("Triggered task", [&] { task->executeTask(scheduler); });
        // For example, entries 3 and 5: when 5 fires and adds 6 and 7, the cursor has already
        // reached the end, so firstAddedAfter(5) walks back to 6.
        if (cursor_ == entries_.end()) {
            // The task fired last may have added entries: they still belong to this phase.
            cursor_ = firstAddedAfter(examined);
        }
    }
    inPhase_ = false;
}

bool JTriggeredTaskScheduler::releaseAll() {
    std::list<Entry> entries;
    entries.swap(entries_);
    // The cursor is reset before the local list destroys the entries, whose release may call back
    // into this list.
    cursor_ = entries_.end();
    return !entries.empty();
}

std::list<JTriggeredTaskScheduler::Entry>::iterator JTriggeredTaskScheduler::firstAddedAfter(
    uint64_t examined) {
    auto first = entries_.end();
    // Sequences increase along the list and new entries go to the tail, so walking back from the
    // end stops at the first one added after examined.
    while (first != entries_.begin() && std::prev(first)->sequence > examined) {
        --first;
    }
    return first;
}

}  // namespace sockets::jscheduler
