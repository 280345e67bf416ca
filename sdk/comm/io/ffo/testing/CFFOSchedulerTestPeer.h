// Test access to the fast-failover scheduler: one made without its thread, driven a pass at a time
// on the test's thread, and a look at its tick bookkeeping and timer queue. For test programs only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "comm/io/ffo/CFFOScheduler.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

class CFFOSchedulerTestPeer {
public:
    // A scheduler on clock whose thread never runs.
    static std::unique_ptr<CFFOScheduler> makeUnstarted(sockets::jscheduler::ISchedulerClockPtr clock) {
        return std::make_unique<CFFOScheduler>(std::move(clock), false);
    }
    // One pass of the thread's loop, its waits at most waitMs: false when a stop ended it.
    static bool runPass(CFFOScheduler& scheduler, uint32_t waitMs) { return scheduler.runPass(waitMs); }
    static void requestStop(CFFOScheduler& scheduler) { (void)scheduler.requestStop(); }
    // The due times of the pending tasks, in queue order.
    static std::vector<int64_t> dueTimes(CFFOScheduler& scheduler) {
        QDMutexLock guard(scheduler.timerLock_);
        std::vector<int64_t> times;
        for (const CFFOScheduler::TimerEntry& entry : scheduler.timers_) {
            times.push_back(entry.dueUs);
        }
        return times;
    }
    static int64_t nextTickUs(CFFOScheduler& scheduler) {
        QDMutexLock guard(scheduler.groupLock_);
        return scheduler.nextTickUs_;
    }
};

}  // namespace comm::io::ffo
