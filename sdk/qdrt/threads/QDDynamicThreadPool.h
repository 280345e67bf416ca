// A named pool of worker threads that take tasks from one shared queue. It keeps minThreads
// permanent workers, made at construction; while queued tasks outnumber the idle workers, each
// post adds a worker up to maxThreads, and an added worker ends once it has been idle for
// idleSeconds (its slot is reused by a later post). Pool tasks run concurrently, in any order,
// and their onFailure is never called. Owns its workers and its queued tasks. post may be
// called from any thread until stop. The pool may be stopped and destroyed on any thread, one of
// its own workers included (a task may drop the pool's last owner): that worker is not joined but
// ends on its own once its task has returned, the state it shares with the pool staying until then,
// and the process joins it at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDTask.h"

class QDDynamicPoolState;

class QDDynamicThreadPool {
public:
    // Makes and starts the permanent workers; a worker that cannot be made or started is reported
    // as an assertion failure and leaves its slot without a running worker.
    QDDynamicThreadPool(const char* name, size_t minThreads, size_t maxThreads, uint32_t idleSeconds);
    // Stops the pool first when its owner has not (so that no worker but the calling one outlives
    // it), then lets go of the workers and of the tasks still queued.
    virtual ~QDDynamicThreadPool();
    QDDynamicThreadPool(const QDDynamicThreadPool&) = delete;
    QDDynamicThreadPool& operator=(const QDDynamicThreadPool&) = delete;

    // Queues task for the next free worker: 2000, or 2001 once the pool is stopping (the task is
    // then never run).
    QDResult post(QDTaskPtr task);
    // Refuses further tasks, asks every worker to stop and waits for each to end but the calling
    // thread, when it is one of them; tasks still queued are not run. Failures are logged and do
    // not stop the sequence. 2000.
    QDResult stop();

private:
    friend class QDDynamicThreadPoolTestPeer;

    const std::shared_ptr<QDDynamicPoolState>
        _state;  // never null; shared with a worker that stopped the pool
};
