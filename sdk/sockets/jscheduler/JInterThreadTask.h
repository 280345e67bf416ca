// A unit of blocking work that a scheduler thread hands to its inter-thread pool: executeInThread
// runs on a pool worker, then the triggered part (executeTask) runs on the scheduler's thread with
// the work's result in getResult. Held by shared pointer by its owner, the scheduler's triggered
// list and the pool's queue; lives while any of them holds it. Derived classes touch nothing but
// their own fields in executeInThread.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

class QDThread;

namespace sockets::jscheduler {

// QDTask already makes the class non-copyable.
class JInterThreadTask : public QDTask, public JTriggeredTaskBase {
public:
    // Named "JInterThreadTask", identifier 0; the trigger event "JInterThreadTaskTrigger" resets
    // manually, so the completion runs once even though the event stays set.
    JInterThreadTask();

    // On the pool worker: executeInThread, its result stored as the task's result, the trigger set.
    // Answers a copy of the result.
    QDResult run(QDThread* thread) override;
    // The blocking work.
    virtual QDResult executeInThread() = 0;

private:
    friend class JScheduler;

    // Stores the result, then sets the trigger, so that whoever sees the trigger sees the result.
    void complete(const QDResult& result);
};

}  // namespace sockets::jscheduler
