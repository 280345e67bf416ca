// What a QDDynamicThreadPool shares with its workers: the task queue, the worker slots and the lock
// that guards them. Held by the pool; the pool may be stopped or destroyed on one of its own workers
// (by a task that drops the pool's last owner), which cannot join itself: that worker then holds the
// state until its thread ends, so that nothing it still touches goes before it, and the process
// joins it at exit (QDExitJoiner). Owns the workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThreadMutex.h"

class QDDynamicPoolWorkerThread;

class QDDynamicPoolState : public std::enable_shared_from_this<QDDynamicPoolState> {
public:
    // Makes and starts the permanent workers; a worker that cannot be made or started is reported
    // as an assertion failure and leaves its slot without a running worker.
    QDDynamicPoolState(const char* name, size_t minThreads, size_t maxThreads, uint32_t idleSeconds);
    // Deletes the workers: every one has been joined, or is the calling thread on its way out.
    ~QDDynamicPoolState();
    QDDynamicPoolState(const QDDynamicPoolState&) = delete;
    QDDynamicPoolState& operator=(const QDDynamicPoolState&) = delete;

    // As QDDynamicThreadPool::post.
    QDResult post(QDTaskPtr task);
    // As QDDynamicThreadPool::stop; on one of the workers, that worker is not joined: it ends once
    // its task has returned, holds the state until then, and is joined at the process's exit.
    QDResult stop();
    bool isStopping();
    // The next task for worker, waiting for one while it is idle; null when it is asked to stop
    // or retires.
    QDTaskPtr takeTask(QDDynamicPoolWorkerThread* worker);
    const QDString& name() const { return _name; }

private:
    friend class QDDynamicThreadPoolTestPeer;

    // Adds (or replaces a retired) worker in the first free slot above the permanent ones; _mutex held.
    void addWorker_();
    // Makes and starts the worker of a slot; _mutex held or the state still private to its maker.
    void startWorker_(size_t slot, bool mayRetire);
    // The worker's wait ended without a wake (waited says why): it leaves the idle list, or, when a
    // poster took it off already, takes the wake that poster owes it. waited, or the failure to
    // take that wake; _mutex held.
    QDResult leaveIdle_(QDDynamicPoolWorkerThread* worker, const QDResult& waited);

    const QDString _name;
    const size_t _minThreads;  // permanent workers; never end by idleness
    const size_t _maxThreads;  // worker slots
    // Workers between entering and leaving takeTask: a worker a post has woken counts until it has
    // taken its task, so that a burst of posts does not add workers the woken ones will serve.
    size_t _idleCount = 0;
    const uint32_t _idleSeconds;  // how long an added worker waits for a task before it ends
    std::deque<QDTaskPtr> _tasks;
    QDThreadMutex _mutex;  // guards every field that changes
    // The workers waiting for a task, the one that waited last at the back. A post takes one off and
    // wakes it, stop takes them all; a worker whose wait ends otherwise takes itself off.
    std::vector<QDDynamicPoolWorkerThread*> _idle;
    // _maxThreads slots; an empty slot holds null. A retired worker stays until its slot is reused.
    std::vector<std::unique_ptr<QDDynamicPoolWorkerThread>> _workers;
    bool _stopping = false;
};
