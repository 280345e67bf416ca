// The one thread ("FFOScheduler") that drives every fast-failover group: a tick for each group once
// a second, the groups' ticks spread evenly over the second; the groups' channel sockets watched for
// reading (poll, so any descriptor number is watched); the groups' delayed tasks run when due; and a
// minute call to every group when the uptime minute changes. It only ever handles sockets that are
// open already, and nothing it calls may block.
//
// Owned by the fast-failover main object, which constructs it (starting the thread) and is the only
// caller of its operations; group callbacks and tasks may call them again on this thread. Each
// container has its own lock; no step holds two, and none is held while a group or a task runs.
// Times are microseconds of the scheduler clock (the uptime clock unless a test gives its own).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "comm/io/ffo/IFFOSchedulerTask.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThread.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo {

class CFFOGroup;
using CFFOGroupPtr = std::shared_ptr<CFFOGroup>;

// QDThread already makes the class non-copyable.
class CFFOScheduler : private QDThread {
public:
    // On clock (null: the uptime clock), its thread started unless startThread is false (tests then run
    // passes through CFFOSchedulerTestPeer); a start failure is not reported.
    explicit CFFOScheduler(sockets::jscheduler::ISchedulerClockPtr clock = nullptr, bool startThread = true);
    // Stops the thread as stop does; entries still held are released without being run.
    ~CFFOScheduler() override;

    // Appends group to the ticking groups: 2000; 2009 when it is there already.
    QDResult addGroup(const CFFOGroupPtr& group);
    // Takes group out: 2000; 2008 when it is not there.
    QDResult removeGroup(const CFFOGroupPtr& group);
    // Watches socket for reading on group's behalf, reported with isp and address: 2000. When its
    // descriptor is watched already, the first entry stays.
    QDResult addSocket(const CFFOGroupPtr& group, const QDString& isp, const QDString& address,
                       const sockets::jscheduler::JSocketPtr& socket);
    // Stops watching socket's descriptor: 2000; 2008 when it is not watched.
    QDResult removeSocket(const sockets::jscheduler::JSocketPtr& socket);
    // Runs task once on the first pass after dueUs (microseconds of the clock); among equal due times
    // the latest scheduled runs first. 2000.
    QDResult scheduleTask(int64_t dueUs, const CFFOGroupPtr& group, const IFFOSchedulerTaskPtr& task);
    // Drops group's pending tasks; the rest keep their order.
    void removeGroupTasks(const CFFOGroupPtr& group);
    // Asks the thread to stop and waits for it without limit. Not on the scheduler thread.
    void stop();

private:
    friend class CFFOSchedulerTestPeer;

    struct SocketEntry {
        CFFOGroupPtr group;
        QDString isp;
        QDString address;
        sockets::jscheduler::JSocketPtr socket;
    };
    struct TimerEntry {
        int64_t dueUs;
        CFFOGroupPtr group;
        IFFOSchedulerTaskPtr task;
    };
    QDResult run() override;
    // One pass of the loop, its waits at most waitMs: false when a stop ends the loop.
    bool runPass(uint32_t waitMs);
    // Polls the watched descriptors and reports the readable ones to their groups.
    void watchSockets(uint32_t waitMs);
    void runDueTasks();
    void tickNextGroup();
    void checkMinute();
    int64_t nowUs() const;

    const sockets::jscheduler::ISchedulerClockPtr clock_;  // never empty
    std::vector<CFFOGroupPtr> groups_;                     // in order of addition; guarded by groupLock_
    uint32_t cursor_ = 0;                                  // index of the next group to tick; groupLock_
    int64_t nextTickUs_ = 0;                               // when the next tick is due; groupLock_
    uint64_t currentMinute_ = 0;  // uptime minute of the last minute call; scheduler thread only
    QDThreadMutex groupLock_;
    std::map<int, SocketEntry> sockets_;  // by descriptor; guarded by socketLock_
    QDThreadMutex socketLock_;
    std::deque<TimerEntry> timers_;  // sorted by due time; guarded by timerLock_
    QDThreadMutex timerLock_;
};

}  // namespace comm::io::ffo
