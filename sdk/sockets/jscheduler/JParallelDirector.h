// Runs a set of tasks side by side on one scheduler, at most a given number at a time, under one
// overall time-out, and stops as soon as one task decides the run: the first success wins and the
// others are cancelled. Made only by create, so always owned by a shared pointer; it holds its
// tasks (pending and running) and holds its listener weakly. Not owned: the scheduler, which must
// outlive it. Destroying it disarms its time-out; running tasks are only released. Scheduler thread
// only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IParallelDirectorListener.h"
#include "sockets/jscheduler/IParallelTask.h"
#include "sockets/jscheduler/JParallelTaskBase.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jscheduler {

class JParallelDirector : public JTimeoutHelperT<JParallelDirector>,
                          private QDNoncopyable,
                          public std::enable_shared_from_this<JParallelDirector> {
    // Keeps construction to create.
    class CreateTag {
        friend class JParallelDirector;
        explicit CreateTag() = default;
    };

public:
    // A new director: 2000, or 2004 when it cannot be allocated.
    static QDResult create(std::shared_ptr<JParallelDirector>& director);
    explicit JParallelDirector(CreateTag);

    void setListener(std::weak_ptr<IParallelDirectorListener> listener);
    // 0: no limit.
    void setMaxConcurrent(uint32_t maxConcurrent);

    // Becomes the task's director and queues it last; nothing starts. A null task is a failed
    // requirement.
    void addTask(const JParallelTaskBasePtr& task);
    // As addTask, but queues the task first and, while tasks run, starts what fits at once.
    void addTaskFront(const JParallelTaskBasePtr& task);
    // Drops every pending task; nothing is cancelled.
    void clearPending();

    // Stores scheduler, arms the overall time-out for timeoutMs (0xFFFFFFFF: none) and starts what
    // the limit allows. With nothing to start it reports finished (false) inside the call.
    void start(IScheduler* scheduler, uint32_t timeoutMs);
    // After a stop, or once every task ended: re-arms the time-out with what is left of the
    // deadline (0 once passed) and starts the pending tasks. Nothing while tasks run. Only after
    // start.
    void restartTimeout();
    // Disarms the time-out and cancels every running task; the listener is not told and pending
    // tasks stay pending.
    void stop();

    // No limit, or running and pending tasks together fewer than the limit.
    bool hasFreeSlot() const;
    // A limit is set and the running tasks reach it.
    bool isFull() const;
    bool hasLimit() const;

private:
    friend class JParallelTaskBase;

    // The overall time-out expired: every running task is cancelled, then the listener told.
    void _onTimeout() override;
    // Starts pending tasks up to the limit; reports finished (false) when none runs afterwards,
    // or with notifyCapacity the free slot when fewer than the limit run.
    void dispatch(bool notifyCapacity);
    // Cancels every running task and marks the director stopped.
    void stopRunning();
    // Takes the task out of the running list; false when it was not there.
    bool removeRunning(const IParallelTask* task);
    void onTaskEnded(const IParallelTask* task);
    void onTaskSucceeded(const IParallelTask* task);

    std::deque<IParallelTaskPtr> pending_;               // started from the front
    std::deque<IParallelTaskPtr> running_;               // in the order started
    std::weak_ptr<IParallelDirectorListener> listener_;  // empty until set
    uint32_t maxConcurrent_ = 0;                         // tasks running at most; 0: no limit
    // Tasks run after a dispatch; false during a dispatch, so that a task ending inside its own
    // start causes no nested dispatch.
    bool active_ = false;
    // Set by stop, the time-out and a deciding task; cleared by start and restartTimeout.
    bool stopped_ = false;
};

using JParallelDirectorPtr = std::shared_ptr<JParallelDirector>;

}  // namespace sockets::jscheduler
