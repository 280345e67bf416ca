/*
 * Runs one JScheduler on a dedicated thread and lets other threads feed it work. The inject
 * operations append to one of four lists under listMutex_ and set the trigger's event; the driver
 * thread, woken by that event, swaps the lists out in runInjectionStep and hands their contents to
 * the scheduler. start blocks on startEvent_ until run has called onThreadStarted and stored its
 * result. requestStop sets stopping_, which makes later injections fail, and ends the loop;
 * deliverMustRunTasks then runs the leftover must-run tasks. A thread-local pointer records which
 * driver, if any, owns the current thread.
 */
#include "sockets/jscheduler/JSchedulerDriver.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/JExceptionGuard.h"
#include "sockets/jscheduler/JSchedulerWakeup.h"

namespace sockets::jscheduler {

namespace {

// The driver whose loop runs on this thread; null on every other thread.
thread_local const JSchedulerDriver* tCurrentDriver = nullptr;

// Marks the calling thread as this driver's thread for the scope's lifetime. run creates one
// first, so the hooks and isDriverThread see it, and the destructor clears it on every return path
// of run.
class CurrentDriverScope {
public:
    explicit CurrentDriverScope(const JSchedulerDriver* driver) { tCurrentDriver = driver; }
    ~CurrentDriverScope() { tCurrentDriver = nullptr; }
    CurrentDriverScope(const CurrentDriverScope&) = delete;
    CurrentDriverScope& operator=(const CurrentDriverScope&) = delete;
};

}  // namespace

// The injection trigger: its auto-reset event is set by every injection, so any number of them
// between two passes cause one injection step.
class JSchedulerDriver::DriverInjectionTask : public JTriggeredTaskBase {
public:
    explicit DriverInjectionTask(JSchedulerDriver& driver)
        : JTriggeredTaskBase("InjectTask", false), driver_(driver) {}

    // Called by the scheduler on the driver thread once the trigger's event is found set; it
    // passes on the scheduler that is running the pass.
    void executeTask(IScheduler* scheduler) override { driver_.runInjectionStep(scheduler); }

private:
    JSchedulerDriver& driver_;  // owns the trigger
};

// The trigger gets a reference to the driver that is still being built and only stores it;
// scheduler_ is built from clock before it, following the field order.
JSchedulerDriver::JSchedulerDriver(const QDString& name, uint32_t pollMs, ISchedulerClockPtr clock)
    : QDThread(name.c_str(), 3),
      scheduler_(std::move(clock)),
      trigger_(std::make_shared<DriverInjectionTask>(*this)),
      pollMs_(pollMs) {}

JSchedulerDriver::~JSchedulerDriver() = default;

// stopping_ is cleared under the mutex so that a driver started again accepts injections. If the
// thread fails to start, that error returns without waiting. startResult_ is read only after the
// wait, because run writes it before setting the event.
QDResult JSchedulerDriver::start() {
    {
        QDMutexLock guard(listMutex_);
        stopping_ = false;
    }
    QD_RETURN_IF_ERROR(QDThread::start());
    QDResult waited = startEvent_.wait(QDSync::kWaitForever);
    if (waited._isQDResultError()) {
        waited.appendText("Failed waiting for initialization to complete");
        return waited;
    }
    return startResult_;
}

// The mutex is held through the whole stop sequence, so no injection can slip in between setting
// stopping_ and setting the trigger. A driver that is not running returns success and leaves
// stopping_ untouched.
QDResult JSchedulerDriver::requestStop() {
    QDMutexLock guard(listMutex_);
    if (isRunning().getCode() != QDStatus::eYes) {
        return QDError::eNoError;
    }
    stopping_ = true;
    // Declared after guard, so it ends, and lets the deferred wake-up go, before the mutex is
    // released.
    const JSchedulerWakeup::DeferScope wakeAfterSet;
    // This is the request that isStopRequested in run sees; if it fails, the trigger is not set.
    QD_RETURN_IF_ERROR(QDThread::requestStop());
    // Ends a waiting pass now rather than after the poll interval.
    QD_RETURN_IF_ERROR(trigger_->getEvent()->set());
    return QDError::eNoError;
}

void JSchedulerDriver::join() {
    // The thread's end is all that matters here; a driver never started has nothing to wait for.
    static_cast<void>(QDThread::join(QDSync::kWaitForever, true));
}

// Compares against the thread-local pointer that run sets, so it is false before start, after run
// returns, and on every other thread.
bool JSchedulerDriver::isDriverThread() const {
    return tCurrentDriver == this;
}

// The lambda captures task by reference; inject calls it under the mutex before this call returns,
// so the reference stays valid.
QDResult JSchedulerDriver::injectTriggeredTask(const std::shared_ptr<JTriggeredTaskBase>& task) {
    return inject([&] { triggeredInjections_.push_back(task); });
}

QDResult JSchedulerDriver::injectTimedTask(const ISchedulerTaskPtr& task, uint32_t delayMs) {
    return inject([&] { timedInjections_.push_back(TimedInjection{delayMs, task}); });
}

QDResult JSchedulerDriver::injectRemoval(const ISchedulerTaskPtr& task) {
    return inject([&] { removalInjections_.push_back(task); });
}

QDResult JSchedulerDriver::injectTask(const ISchedulerTaskPtr& task, bool mustRun) {
    return inject([&] { runNowInjections_.push_back(RunNowInjection{mustRun, task}); });
}

// True on any thread that is currently inside some driver's run.
bool JSchedulerDriver::isCallingThreadADriver() {
    return tCurrentDriver != nullptr;
}

QDResult JSchedulerDriver::onThreadStarted() {
    return QDError::eNoError;
}

void JSchedulerDriver::onThreadStopping() {}

QDResult JSchedulerDriver::run() {
    const CurrentDriverScope current(this);
    startResult_ = onThreadStarted();
    const QDResult started = startResult_;
    qdReportResultIfError(QDLogLevel::eError, startEvent_.set(), QD_LOCATION);
    // On failure the trigger is never registered and deliverMustRunTasks never runs, so work
    // queued before start, must-run tasks included, never runs.
    if (started.getCode() != QDError::eNoError) {
        return started;
    }
    // An injection made before start has already set the event, so the first pass runs an
    // injection step.
    scheduler_.addTriggeredTask(trigger_, trigger_->getEvent());
    // A pass ends after pollMs_ or when an event is set; because requestStop sets the trigger,
    // even a kWaitForever poll returns to this check.
    while (!isStopRequested()) {
        scheduler_.runOnce(pollMs_);
    }
    // The trigger leaves the scheduler before the final delivery, which reads runNowInjections_
    // itself.
    scheduler_.removeTask(trigger_);
    deliverMustRunTasks();
    onThreadStopping();
    return QDError::eNoError;
}

template <class Append>
QDResult JSchedulerDriver::inject(Append&& append) {
    {
        QDMutexLock guard(listMutex_);
        // On failure this returns the bad-state error and append is never called, so nothing is
        // queued once a stop is requested.
        QD_CHECK_STATE(!stopping_);
        append();
    }
    // Set once the list is free again, and the driver woken once the event is: it goes straight
    // for both.
    const JSchedulerWakeup::DeferScope wakeAfterSet;
    // Several injections before the next pass set the same auto-reset event, and that gives one
    // step, which takes every list at once.
    QD_RETURN_IF_ERROR(trigger_->getEvent()->set());
    return QDError::eNoError;
}

// All four lists are swapped out in a single lock hold, so injectors wait only for the swaps and
// the tasks run without the mutex, free to inject again. The order is triggered adds, timed
// schedules, removals, then run-now tasks. Because removals follow scheduling, when a removal and
// a timed injection of the same task share a step, the removal wins whichever was injected first.
void JSchedulerDriver::runInjectionStep(IScheduler* scheduler) {
    std::vector<std::shared_ptr<JTriggeredTaskBase>> triggered;
    std::vector<TimedInjection> timed;
    std::vector<ISchedulerTaskPtr> removals;
    std::vector<RunNowInjection> runNow;
    {
        QDMutexLock guard(listMutex_);
        triggered.swap(triggeredInjections_);
        timed.swap(timedInjections_);
        removals.swap(removalInjections_);
        runNow.swap(runNowInjections_);
    }
    for (const std::shared_ptr<JTriggeredTaskBase>& task : triggered) {
        scheduler->addTriggeredTask(task, task->getEvent());
    }
    for (const TimedInjection& injection : timed) {
        scheduler->scheduleTask(injection.task, injection.delayMs);
    }
    for (const ISchedulerTaskPtr& task : removals) {
        scheduler->removeTask(task);
    }
    for (const RunNowInjection& injection : runNow) {
        // A task that raises an exception must not cost the driver its trigger.
        callDroppingExceptions("Injected task", [&] { injection.task->executeTask(scheduler); });
    }
    // run adds the trigger only once; each step adds it again here, after the run-now tasks, so a
    // later injection can set off the next step.
    scheduler->addTriggeredTask(trigger_, trigger_->getEvent());
}

// Runs on the driver thread after the loop. Tasks are run outside the mutex, and entries whose
// mustRun is false are skipped. Example: after a stop, a queued pair {true, A}, {false, B} runs A
// once and never runs B.
void JSchedulerDriver::deliverMustRunTasks() {
    std::vector<RunNowInjection> runNow;
    {
        QDMutexLock guard(listMutex_);
        runNow.swap(runNowInjections_);
    }
    for (const RunNowInjection& injection : runNow) {
        if (injection.mustRun) {
            callDroppingExceptions("Injected task", [&] { injection.task->executeTask(&scheduler_); });
        }
    }
    // A second lock hold clears any triggered injections and run-now entries that the last pass
    // left behind.
    QDMutexLock guard(listMutex_);
    triggeredInjections_.clear();
    runNowInjections_.clear();
}

}  // namespace sockets::jscheduler
