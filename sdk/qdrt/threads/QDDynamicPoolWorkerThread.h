// A worker of a QDDynamicThreadPool: takes tasks from the pool's queue and runs them, named
// "<pool>(<index>)" while idle and "<pool>(<index>)(<task>)(<id>)" while it runs a task. Owned by
// the pool's state, which outlives it: the pool joins it, or, when the pool was stopped on this
// very worker, the worker holds the state until its thread ends and is deleted with it there; the
// process then joins the thread at exit.
#pragma once

#include <semaphore.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/threads/QDThread.h"

class QDDynamicPoolState;

class QDDynamicPoolWorkerThread : public QDThread {
public:
    // index is the worker's slot plus one; mayRetire lets it end after the pool's idle time.
    QDDynamicPoolWorkerThread(QDDynamicPoolState* pool, size_t index, bool mayRetire);
    ~QDDynamicPoolWorkerThread() override;
    QDDynamicPoolWorkerThread(const QDDynamicPoolWorkerThread&) = delete;
    QDDynamicPoolWorkerThread& operator=(const QDDynamicPoolWorkerThread&) = delete;

    bool mayRetire() const { return _mayRetire; }
    // Whether the calling thread is this worker's.
    bool isCallingThread() const;
    // Whether the calling thread is a worker of any pool (one that must not wait for its own pool).
    static bool isAnyWorkerCalling();
    // On the worker's own thread, which nobody can join: keeps pool until the thread ends, and
    // leaves the thread to be joined at the process's exit.
    void holdUntilEnd(std::shared_ptr<QDDynamicPoolState> pool);

    // The pool's wake-up of this idle worker: one for every time a poster took it off the idle
    // list. 2000, or 2001 when the semaphore refuses.
    QDResult wake();
    // On the worker: waits up to timeoutMs (0xFFFFFFFF: no limit, and no signal ends it) for a wake.
    // 2000 when woken, 2024 when the time ran out or a signal cut the wait short, 2001 when the
    // semaphore refuses.
    QDResult waitForWake(uint32_t timeoutMs);

protected:
    QDResult run() override;
    // Lets go of a held pool state, deleting it (and this worker with it) when that was the last
    // hold: nothing touches the object afterwards.
    void onThreadExit() override;

private:
    const size_t _index;              // 1 to the pool's maxThreads
    QDDynamicPoolState* const _pool;  // owns the worker
    // Set and let go on the worker's own thread only; null unless the pool was stopped there.
    std::shared_ptr<QDDynamicPoolState> _heldPool;
    const bool _mayRetire;  // false for the workers made with the pool
    // Wakes owed to the worker and not yet taken; 0 whenever it is not on the pool's idle list or
    // about to be woken.
    sem_t _wakeUps;
};
