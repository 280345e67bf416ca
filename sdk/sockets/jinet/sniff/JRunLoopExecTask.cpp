/*
 * Carries a proxy-script outcome from a waiter thread to the scheduler thread. deliver stores the
 * outcome under the mutex and sets the task's event. executeTask, run by the scheduler once the
 * event fires, takes the outcome out and passes it to the listener if the listener is still alive.
 */
#include "sockets/jinet/sniff/JRunLoopExecTask.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDEvent.h"

namespace sockets::jinet {

JRunLoopExecTask::JRunLoopExecTask(const std::weak_ptr<IPacResultListener>& listener)
    : JTriggeredTaskBase("JRunLoopExecTask", true), listener_(listener) {}

void JRunLoopExecTask::deliver(const std::string& answer, const QDResult& error) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        answer_ = answer;
        error_ = error;
    }
    // The event is set after the lock is released, so executeTask finds the outcome already in
    // place.
    const QDResult woken = getEvent()->set();
    if (woken._isQDResultError()) {
        // The scheduler never runs the task: the discovery run's time-out ends the processor.
        QDLogger::log(QDLogLevel::eError, __PRETTY_FUNCTION__, nullptr, "%s", woken.getText());
    }
}

void JRunLoopExecTask::executeTask(jscheduler::IScheduler*) {
    std::string answer;
    QDResult error;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The swap moves the text out without copying it while the lock is held.
        answer.swap(answer_);
        error = error_;
    }
    if (const std::shared_ptr<IPacResultListener> listener = listener_.lock()) {
        listener->handlePacResult(answer, error);
    }
}

}  // namespace sockets::jinet
