#include "sockets/jscheduler/JTriggeredTaskScheduler.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDEvent.h"
#include "sockets/jscheduler/JExceptionGuard.h"

namespace sockets::jscheduler {

void JTriggeredTaskScheduler::addTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) {
    QD_REQUIRE(task != nullptr && event != nullptr);
    entries_.push_back(Entry{task, event});
}

void JTriggeredTaskScheduler::removeTask(const ISchedulerTaskPtr& task) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return isSameSchedulerTask(entry.task.get(), task.get());
    });
    if (found == entries_.end()) {
        return;
    }
    if (found == cursor_) {
        ++cursor_;
    }
    // Unlinked first and released on return, when the list is consistent again.
    std::list<Entry> removed;
    removed.splice(removed.end(), entries_, found);
}

void JTriggeredTaskScheduler::runSignalledTasks(IScheduler* scheduler) {
    cursor_ = entries_.begin();
    while (cursor_ != entries_.end()) {
        if (cursor_->event->test().getCode() != QDStatus::eYes) {
            ++cursor_;
            continue;
        }
        std::list<Entry> fired;
        fired.splice(fired.end(), entries_, cursor_++);
        const ISchedulerTaskPtr task = fired.front().task;
        callDroppingExceptions("Triggered task", [&] { task->executeTask(scheduler); });
    }
}

bool JTriggeredTaskScheduler::releaseAll() {
    std::list<Entry> entries;
    entries.swap(entries_);
    cursor_ = entries_.end();
    return !entries.empty();
}

}  // namespace sockets::jscheduler
