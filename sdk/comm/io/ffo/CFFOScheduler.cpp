/*
 * Runs the scheduler thread as a loop of passes. Each pass waits up to 20 ms, either on poll of
 * the watched descriptors or on the stop signal when none are watched, then runs the due tasks,
 * ticks at most one group and checks for a new minute. The public methods change the three
 * containers under their own locks. A pass copies what it needs under a lock and calls groups and
 * tasks only after releasing it. Ticks follow a single due time, nextTickUs_, with cursor_ walking
 * the groups in order.
 */
#include "comm/io/ffo/CFFOScheduler.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "comm/io/ffo/CFFOGroup.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSync.h"

namespace comm::io::ffo {

namespace {

// Each group ticks once in this many microseconds (a second).
constexpr int64_t kTickPeriodUs = 1000000;
// Microseconds in a minute, for the minute call.
constexpr uint64_t kMinuteUs = 60000000;
// The longest wait of a pass, in milliseconds.
constexpr uint32_t kPassWaitMs = 20;
// Poll answers that mean the descriptor should be read: data, or a failure the read will tell.
constexpr short kReadable = POLLIN | POLLERR | POLLHUP | POLLNVAL;

}  // namespace

CFFOScheduler::CFFOScheduler(sockets::jscheduler::ISchedulerClockPtr clock, bool startThread)
    : QDThread("FFOScheduler", 3),
      clock_(clock != nullptr ? std::move(clock) : sockets::jscheduler::ISchedulerClock::uptime()) {
    if (startThread) {
        (void)QDThread::start();
    }
}

CFFOScheduler::~CFFOScheduler() {
    stop();
}

QDResult CFFOScheduler::addGroup(const CFFOGroupPtr& group) {
    const int64_t now = nowUs();
    QDMutexLock guard(groupLock_);
    if (std::find(groups_.begin(), groups_.end(), group) != groups_.end()) {
        return QDError::eExists;
    }
    // The count is signed so that the per-group spacing differences below can go negative.
    const int64_t count = static_cast<int64_t>(groups_.size());
    if (count == 0) {
        cursor_ = 0;
        // With no group before, the next tick is not carried over: a group added now ticks on the
        // next pass.
        nextTickUs_ = now;
    } else {
        // The pending interval shrinks to the new spacing.
        nextTickUs_ += kTickPeriodUs / (count + 1) - kTickPeriodUs / count;
    }
    groups_.push_back(group);
    return QDError::eNoError;
}

QDResult CFFOScheduler::removeGroup(const CFFOGroupPtr& group) {
    CFFOGroupPtr removed;  // let go after the lock
    QDMutexLock guard(groupLock_);
    const auto found = std::find(groups_.begin(), groups_.end(), group);
    if (found == groups_.end()) {
        return QDError::eNotFound;
    }
    const uint32_t index = static_cast<uint32_t>(found - groups_.begin());
    removed = std::move(*found);
    groups_.erase(found);
    // A group before the cursor is gone, so stepping back keeps the same group next in turn.
    if (index < cursor_) {
        --cursor_;
    }
    const int64_t count = static_cast<int64_t>(groups_.size());
    if (cursor_ >= count) {
        cursor_ = 0;
    }
    if (count != 0) {
        // The reverse of the addGroup adjustment: going from two groups to one adds 1000000 -
        // 500000. When the last group goes, nextTickUs_ stays as it is.
        nextTickUs_ += kTickPeriodUs / count - kTickPeriodUs / (count + 1);
    }
    return QDError::eNoError;
}

QDResult CFFOScheduler::addSocket(const CFFOGroupPtr& group, const QDString& isp, const QDString& address,
                                  const sockets::jscheduler::JSocketPtr& socket) {
    QDMutexLock guard(socketLock_);
    // The map is keyed by descriptor, so the socket must already have one.
    sockets_.emplace(socket->getDescriptor(), SocketEntry{group, isp, address, socket});
    return QDError::eNoError;
}

QDResult CFFOScheduler::removeSocket(const sockets::jscheduler::JSocketPtr& socket) {
    SocketEntry removed;  // let go after the lock
    QDMutexLock guard(socketLock_);
    const auto found = sockets_.find(socket->getDescriptor());
    if (found == sockets_.end()) {
        return QDError::eNotFound;
    }
    removed = std::move(found->second);
    sockets_.erase(found);
    return QDError::eNoError;
}

QDResult CFFOScheduler::scheduleTask(int64_t dueUs, const CFFOGroupPtr& group,
                                     const IFFOSchedulerTaskPtr& task) {
    QDMutexLock guard(timerLock_);
    // A new task goes before the first entry due at the same time or later. This keeps timers_
    // sorted and puts it ahead of its equals.
    const auto before = std::find_if(timers_.begin(), timers_.end(),
                                     [dueUs](const TimerEntry& entry) { return entry.dueUs >= dueUs; });
    timers_.insert(before, TimerEntry{dueUs, group, task});
    return QDError::eNoError;
}

void CFFOScheduler::removeGroupTasks(const CFFOGroupPtr& group) {
    std::deque<TimerEntry> removed;  // let go after the lock
    QDMutexLock guard(timerLock_);
    // Moves the group's entries to the tail without changing the relative order of the others, so
    // the tail can be erased in one step.
    const auto kept = std::stable_partition(timers_.begin(), timers_.end(),
                                            [&](const TimerEntry& entry) { return entry.group != group; });
    removed.assign(std::make_move_iterator(kept), std::make_move_iterator(timers_.end()));
    timers_.erase(kept, timers_.end());
}

void CFFOScheduler::stop() {
    (void)requestStop();
    (void)QDThread::join(QDSync::kWaitForever, true);
}

QDResult CFFOScheduler::run() {
    QDLogger::setThreadName("FFOScheduler", false);
    // A stop requested before the thread starts means no pass runs.
    if (!isStopRequested()) {
        while (runPass(kPassWaitMs) && !isStopRequested()) {
        }
    }
    QDLogger::clearThreadName();
    return QDError::eNoError;
}

bool CFFOScheduler::runPass(uint32_t waitMs) {
    bool watching = false;
    {
        QDMutexLock guard(socketLock_);
        watching = !sockets_.empty();
    }
    // While sockets are watched, poll is the wait and a stop is seen only by run's check after the
    // pass. Without sockets the stop signal is the wait and can end it early; any result but a
    // timeout ends the loop.
    if (watching) {
        watchSockets(waitMs);
    } else if (waitForStop(waitMs).getCode() != QDError::eTimeout) {
        return false;
    }
    // Tasks, then the tick, then the minute call, all after the wait; a stopping pass reaches none
    // of them.
    runDueTasks();
    tickNextGroup();
    checkMinute();
    return true;
}

void CFFOScheduler::watchSockets(uint32_t waitMs) {
    std::vector<pollfd> watched;
    {
        QDMutexLock guard(socketLock_);
        watched.reserve(sockets_.size());
        for (const auto& entry : sockets_) {
            // Descriptors are copied so poll runs without socketLock_, while other threads may add
            // or remove sockets.
            watched.push_back(pollfd{entry.first, POLLIN, 0});
        }
    }
    const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(waitMs));
    if (ready < 0) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "select error: %u", static_cast<unsigned>(errno));
        // A poll that keeps failing must not turn the pass into a busy loop.
        (void)waitForStop(waitMs);
        return;
    }
    if (ready == 0) {
        return;
    }
    const int64_t now = nowUs();
    std::vector<SocketEntry> readable;
    {
        QDMutexLock guard(socketLock_);
        for (const pollfd& descriptor : watched) {
            if ((descriptor.revents & kReadable) == 0) {
                continue;
            }
            // Each descriptor is looked up again because it may have been removed during poll. Map
            // order makes the reports run in descriptor order.
            const auto found = sockets_.find(descriptor.fd);
            if (found != sockets_.end()) {
                readable.push_back(found->second);
            }
        }
    }
    // Entries are copies, so onData may call removeSocket or addSocket without deadlock.
    for (const SocketEntry& entry : readable) {
        (void)entry.group->onData(now, entry.isp, entry.address, entry.socket);
    }
}

void CFFOScheduler::runDueTasks() {
    const int64_t now = nowUs();
    std::deque<TimerEntry> due;
    {
        QDMutexLock guard(timerLock_);
        // Only entries strictly before now are due; one due at this very microsecond waits for a
        // later pass.
        const auto firstLater = std::find_if(timers_.begin(), timers_.end(),
                                             [now](const TimerEntry& entry) { return entry.dueUs >= now; });
        due.assign(std::make_move_iterator(timers_.begin()), std::make_move_iterator(firstLater));
        timers_.erase(timers_.begin(), firstLater);
    }
    // Tasks scheduled by a running task go into timers_ and run on a later pass at the earliest.
    for (const TimerEntry& entry : due) {
        (void)entry.task->execute();
    }
}

void CFFOScheduler::tickNextGroup() {
    const int64_t now = nowUs();
    CFFOGroupPtr group;
    {
        QDMutexLock guard(groupLock_);
        if (groups_.empty() || now < nextTickUs_) {
            return;
        }
        const uint32_t count = static_cast<uint32_t>(groups_.size());
        // cursor_ is always below count here, because removeGroup wraps it.
        group = groups_[cursor_];
        // A late scheduler catches up one tick a pass rather than skipping ticks.
        nextTickUs_ += kTickPeriodUs / count;
        // Example: with three groups each tick adds 333333 µs, and the cursor goes 0, 1, 2, 0.
        cursor_ = cursor_ + 1 == count ? 0 : cursor_ + 1;
    }
    (void)group->onTick(now);
}

void CFFOScheduler::checkMinute() {
    // currentMinute_ starts at 0, so the first pass after uptime minute 0 makes the minute call.
    // For example, uptime 6000000000 µs gives minute 100.
    const uint64_t minute = static_cast<uint64_t>(nowUs()) / kMinuteUs;
    if (minute == currentMinute_) {
        return;
    }
    currentMinute_ = minute;
    std::vector<CFFOGroupPtr> groups;
    {
        QDMutexLock guard(groupLock_);
        // The copy lets onMinute run without groupLock_, so a group may add or remove groups from
        // it.
        groups = groups_;
    }
    for (const CFFOGroupPtr& group : groups) {
        (void)group->onMinute();
    }
}

int64_t CFFOScheduler::nowUs() const {
    return static_cast<int64_t>(clock_->getMicroseconds());
}

}  // namespace comm::io::ffo
