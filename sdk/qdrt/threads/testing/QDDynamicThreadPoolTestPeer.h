// Test access to the workers of a QDDynamicThreadPool.
#pragma once

#include <cstddef>

#include "qdrt/threads/QDDynamicPoolWorkerThread.h"
#include "qdrt/threads/QDDynamicThreadPool.h"
#include "qdrt/threads/QDMutexLock.h"

class QDDynamicThreadPoolTestPeer {
public:
    // The worker in slot (null when empty).
    static QDDynamicPoolWorkerThread* worker(QDDynamicThreadPool& pool, size_t slot) {
        QDMutexLock guard(pool._mutex);
        return pool._workers[slot].get();
    }
    static size_t idleCount(QDDynamicThreadPool& pool) {
        QDMutexLock guard(pool._mutex);
        return pool._idleCount;
    }
};
