// Test access to the worker pools of a JScheduler. For test programs only; on the scheduler's
// thread.
#pragma once

#include "qdrt/threads/QDDynamicThreadPool.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jscheduler {

class JSchedulerTestPeer {
public:
    // Null until the scheduler first needed the pool.
    static QDDynamicThreadPool* interThreadPool(JScheduler& scheduler) {
        return scheduler.interThreadPool_.get();
    }
    static QDDynamicThreadPool* notifyPool(JScheduler& scheduler) { return scheduler.notifyPool_.get(); }
};

}  // namespace sockets::jscheduler
