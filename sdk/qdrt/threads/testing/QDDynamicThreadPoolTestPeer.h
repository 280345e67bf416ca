// Test access to the workers of a QDDynamicThreadPool.
#pragma once

#include <cstddef>
#include <memory>

#include "qdrt/threads/QDDynamicPoolState.h"
#include "qdrt/threads/QDDynamicPoolWorkerThread.h"
#include "qdrt/threads/QDDynamicThreadPool.h"
#include "qdrt/threads/QDMutexLock.h"

class QDDynamicThreadPoolTestPeer {
public:
    // The worker in slot (null when empty).
    static QDDynamicPoolWorkerThread* worker(QDDynamicThreadPool& pool, size_t slot) {
        QDMutexLock guard(pool._state->_mutex);
        return pool._state->_workers[slot].get();
    }
    // The lock of the pool's state; held by a test, it keeps woken workers from taking their tasks.
    static QDThreadMutex& mutex(QDDynamicThreadPool& pool) { return pool._state->_mutex; }
    static size_t idleCount(QDDynamicThreadPool& pool) {
        QDMutexLock guard(pool._state->_mutex);
        return pool._state->_idle.size();
    }
};
