// A thread that runs posted tasks one at a time, in posting order. Tasks are posted from any
// thread and held by shared pointer until they have run; the task being run stays at the front
// of the queue until it is done. A stop request ends the thread after the task it is running;
// tasks still queued then are never run, and posting is refused from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "qdrt/threads/QDCondition.h"
#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThread.h"
#include "qdrt/threads/QDThreadMutex.h"

class QDWorkerThread : public QDThread {
public:
    // A thread named name; the second argument has no effect. Created, not yet started.
    QDWorkerThread(const char* name, uint32_t unused);
    // Asks a running worker to stop and waits for it (giving up after 3000 ms as QDThread does),
    // so that its body never outlives the members it uses.
    ~QDWorkerThread() override;

    // Queues task: 2000, or 3001 (eNotRunning) once a stop has been requested or the body has ended
    // (a task's onFailure can end it), since the task would never run.
    QDResult post(QDTaskPtr task);
    // Waits up to timeoutMs until every task posted before has run: 2000; 3001 when the thread
    // was never started and failIfNotStarted, or ended before the flush ran; 2024 on time-out.
    QDResult flush(uint32_t timeoutMs, bool failIfNotStarted);
    // Sets the stop request and wakes the thread.
    QDResult requestStop() override;
    // Queued tasks, the one being run included.
    size_t getQueueSize();
    // The most recently posted task still queued; 2008 (eNotFound) when the queue is empty.
    QDResult peekLast(QDTaskPtr& out);
    // Waits up to timeoutMs for the first queued task with identifier id to complete: the wait's
    // answer, or 2008 when no queued task has that identifier.
    QDResult waitForTask(int32_t id, uint32_t timeoutMs);
    // Requests the stop and returns once the body has ended. 2000.
    QDResult stopAndWait();

protected:
    // Takes the front task, runs it, removes it; until a stop request or an onFailure that ends it.
    QDResult run() override;

private:
    // The task loop of run.
    QDResult runTasks();

    std::deque<QDTaskPtr> _tasks;  // first in, first out; guarded by _mutex
    QDThreadMutex _mutex;
    QDCondition _condition;   // signalled when a task is posted or a stop is requested
    bool _bodyEnded = false;  // run has returned; guarded by _mutex
};
