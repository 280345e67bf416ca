// A named thread that owns one JScheduler and runs its passes until it is told to stop. Other
// threads hand it work only through the four injection operations, which append to lists under the
// driver's mutex and set the injection trigger; the driver's thread moves the injected work into
// the scheduler in its next triggered phase (and, because the trigger's event wakes the scheduler's
// wait, at once). Held by shared pointer by the scheduler registry or by a deriving class, which
// stop and join it before they release it: the destructor neither stops nor joins the thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDThread.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/ISchedulerTask.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jscheduler {

// QDThread already makes the class non-copyable.
class JSchedulerDriver : private QDThread {
public:
    // The thread is named name and waits for start; each pass waits at most pollMs. The scheduler
    // measures due times on clock; null means the uptime clock (tests pass a fake one).
    JSchedulerDriver(const QDString& name, uint32_t pollMs, ISchedulerClockPtr clock = nullptr);
    ~JSchedulerDriver() override;

    // Starts the thread and returns once it has run onThreadStarted: that hook's result (a failure
    // ends the thread before its first pass), the thread's start failure passed up, or the failed
    // wait with "Failed waiting for initialization to complete" appended.
    QDResult start();
    // While the thread runs: refuses further injections and ends the loop after the current pass
    // (the trigger is set, so a waiting pass ends at once). Otherwise nothing. 2000.
    QDResult requestStop() override;
    // Waits without limit for the thread to end; never on the driver's own thread (isDriverThread).
    void join();
    // Whether the calling thread is this driver's thread.
    bool isDriverThread() const;

    // Each queues work for the next injection step and sets the trigger: 2000, or 2035 once a stop
    // was requested (the work is dropped).
    // - The task joins the triggered list with its own event.
    QDResult injectTriggeredTask(const std::shared_ptr<JTriggeredTaskBase>& task);
    // - The task is scheduled delayMs after the injection step.
    QDResult injectTimedTask(const ISchedulerTaskPtr& task, uint32_t delayMs);
    // - The task is removed from the scheduler's queues.
    QDResult injectRemoval(const ISchedulerTaskPtr& task);
    // - The task runs in the injection step. A must-run task still runs, after the last pass, when
    //   the loop ends before a step picked it up.
    QDResult injectTask(const ISchedulerTaskPtr& task, bool mustRun);

    // Whether the calling thread is the thread of any scheduler driver.
    static bool isCallingThreadADriver();

protected:
    // On the driver thread before the first pass; a result other than 2000 ends the thread at once
    // and becomes the result of start.
    virtual QDResult onThreadStarted();
    // On the driver thread after the last pass and the delivery of the must-run tasks.
    virtual void onThreadStopping();
    // The scheduler the thread runs; on the driver thread only.
    IScheduler* getDriverScheduler() { return &scheduler_; }
    // For a deriving class deleted on its own thread, which cannot join itself: the process joins
    // the thread at exit, and the class's override of QDThread::onThreadExit, the thread's last
    // step, deletes the object.
    using QDThread::leaveJoinToExit;

private:
    class DriverInjectionTask;

    struct TimedInjection {
        uint32_t delayMs;
        ISchedulerTaskPtr task;
    };
    struct RunNowInjection {
        bool mustRun;
        ISchedulerTaskPtr task;
    };

    // The driver loop.
    QDResult run() override;
    // Appends with `append` under the list mutex and sets the trigger, unless stopping.
    template <class Append>
    QDResult inject(Append&& append);
    // The trigger's work, on the driver thread: moves the four lists into the scheduler.
    void runInjectionStep(IScheduler* scheduler);
    // After the loop: runs the must-run tasks that no step picked up and drops the rest.
    void deliverMustRunTasks();

    JScheduler scheduler_;
    std::vector<std::shared_ptr<JTriggeredTaskBase>> triggeredInjections_;  // guarded by listMutex_
    std::vector<TimedInjection> timedInjections_;                           // guarded by listMutex_
    std::vector<ISchedulerTaskPtr> removalInjections_;                      // guarded by listMutex_
    std::vector<RunNowInjection> runNowInjections_;                         // guarded by listMutex_
    QDThreadMutex listMutex_;
    // Made with the driver, so that injections before start only queue their work. Its event,
    // auto-reset, wakes the loop for each injection.
    const std::shared_ptr<DriverInjectionTask> trigger_;
    // Set by the thread once onThreadStarted has run; releases start.
    QDEvent startEvent_{"JSchedulerDriverInit", QDEvent::kManualReset, 0};
    // onThreadStarted's result; written by the thread before startEvent_ is set.
    QDResult startResult_{QDError::eNoError};
    const uint32_t pollMs_;
    // Injections are refused once it is set; guarded by listMutex_.
    bool stopping_ = false;
};

}  // namespace sockets::jscheduler
