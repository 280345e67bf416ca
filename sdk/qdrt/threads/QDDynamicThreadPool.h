// A named pool of worker threads that take tasks from one shared queue. It keeps minThreads
// permanent workers, made at construction; while queued tasks outnumber the idle workers, each
// post adds a worker up to maxThreads, and an added worker ends once it has been idle for
// idleSeconds (its slot is reused by a later post). Pool tasks run concurrently, in any order,
// and their onFailure is never called. Owns its workers and its queued tasks. post may be
// called from any thread until stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDCondition.h"
#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThreadMutex.h"

class QDDynamicPoolWorkerThread;

class QDDynamicThreadPool {
public:
    // Makes and starts the permanent workers; a worker that cannot be made or started is reported
    // as an assertion failure and leaves its slot without a running worker.
    QDDynamicThreadPool(const char* name, size_t minThreads, size_t maxThreads, uint32_t idleSeconds);
    // Stops the pool first when its owner has not (so that no worker outlives it), then deletes
    // the workers and releases the tasks still queued.
    virtual ~QDDynamicThreadPool();
    QDDynamicThreadPool(const QDDynamicThreadPool&) = delete;
    QDDynamicThreadPool& operator=(const QDDynamicThreadPool&) = delete;

    // Queues task for the next free worker: 2000, or 2001 once the pool is stopping (the task is
    // then never run).
    QDResult post(QDTaskPtr task);
    // Refuses further tasks, asks every worker to stop and waits for each to end; tasks still
    // queued are not run. Failures are logged and do not stop the sequence. 2000.
    QDResult stop();

private:
    friend class QDDynamicPoolWorkerThread;
    friend class QDDynamicThreadPoolTestPeer;

    // Adds (or replaces a retired) worker in the first free slot above the permanent ones; _mutex held.
    void addWorker_();
    // Makes and starts the worker of a slot; _mutex held or the pool still private to its maker.
    void startWorker_(size_t slot, bool mayRetire);
    // The next task for worker, waiting for one while it is idle; null when it is asked to stop
    // or retires.
    QDTaskPtr takeTask_(QDDynamicPoolWorkerThread* worker);

    const QDString _name;
    const size_t _minThreads;     // permanent workers; never end by idleness
    const size_t _maxThreads;     // worker slots
    size_t _idleCount = 0;        // workers now waiting for a task
    const uint32_t _idleSeconds;  // how long an added worker waits for a task before it ends
    std::deque<QDTaskPtr> _tasks;
    QDThreadMutex _mutex;    // guards every field that changes
    QDCondition _condition;  // broadcast on post and stop
    // _maxThreads slots; an empty slot holds null. A retired worker stays until its slot is reused.
    std::vector<std::unique_ptr<QDDynamicPoolWorkerThread>> _workers;
    bool _stopping = false;
};
