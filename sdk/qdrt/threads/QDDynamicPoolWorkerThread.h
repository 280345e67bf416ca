// A worker of a QDDynamicThreadPool: takes tasks from the pool's queue and runs them, named
// "<pool>(<index>)" while idle and "<pool>(<index>)(<task>)(<id>)" while it runs a task. Owned by
// its pool, which outlives it.
#pragma once

#include <cstddef>

#include "qdrt/threads/QDThread.h"

class QDDynamicThreadPool;

class QDDynamicPoolWorkerThread : public QDThread {
public:
    // index is the worker's slot plus one; mayRetire lets it end after the pool's idle time.
    QDDynamicPoolWorkerThread(QDDynamicThreadPool* pool, size_t index, bool mayRetire);

    bool mayRetire() const { return _mayRetire; }

protected:
    QDResult run() override;

private:
    const size_t _index;               // 1 to the pool's maxThreads
    QDDynamicThreadPool* const _pool;  // not owned
    const bool _mayRetire;             // false for the workers made with the pool
};
