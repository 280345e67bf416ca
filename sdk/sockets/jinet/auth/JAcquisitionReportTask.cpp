/*
 * Drives one waiting credentials request on the requester's scheduler. schedule arms the time-out
 * and registers the trigger; answer, from the store's side, stores the outcome and sets the
 * trigger; executeTask then reports it on the scheduler's thread. A time-out is not reported here
 * but passed to the store through onRequestTimeout, and withdraw takes both time-out and trigger
 * off the scheduler.
 */
#include "sockets/jinet/auth/JAcquisitionReportTask.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

namespace sockets::jinet {

JAcquisitionReportTask::JAcquisitionReportTask(
    const JCredentialsKey& first, const JCredentialsKey& second,
    const std::weak_ptr<IAcquireCredentialsListener>& listener,
    const std::weak_ptr<ICredentialsTimeoutListener>& timeoutListener, bool transient)
    : JTriggeredTaskBase("JAcquisitionReportTaskTrigger", true),
      first_(first),
      second_(second),
      transient_(transient),
      listener_(listener),
      timeoutListener_(timeoutListener) {}

void JAcquisitionReportTask::schedule(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    startTimeout(scheduler, timeoutMs);
    scheduler->addTriggeredTask(shared_from_this(), getEvent());
}

void JAcquisitionReportTask::withdraw() {
    cancelTimeout();
    if (scheduler_ != nullptr) {
        scheduler_->removeTask(shared_from_this());
    }
}

void JAcquisitionReportTask::answer(const QDResult& result, const JCredentials& credentials) {
    // Both fields are written before the event is set, so the triggered run reads a complete
    // answer.
    result_ = result;
    credentials_ = credentials;
    // A failure to set the event is only logged; the trigger then does not fire and the request
    // waits for its time-out.
    qdReportResultIfError(QDLogLevel::eError, getEvent()->set(), QD_LOCATION);
}

bool JAcquisitionReportTask::isRequestOf(const JCredentialsKey& first,
                                         const IAcquireCredentialsListener* listener) const {
    // Passing null matches a request whose listener has expired, because lock then yields null
    // too.
    return first == first_ && listener_.lock().get() == listener;
}

void JAcquisitionReportTask::executeTask(jscheduler::IScheduler*) {
    // Disarmed first, so a time-out cannot also reach the store after the answer has been taken.
    cancelTimeout();
    const std::shared_ptr<IAcquireCredentialsListener> listener = listener_.lock();
    // A listener that is gone hears nothing; the time-out has already been disarmed, so nothing
    // further runs for this request.
    if (listener == nullptr) {
        return;
    }
    switch (result_.getCode()) {
        case QDError::eUserCanceled:
            listener->handleCredentialsCancelled();
            break;
        case QDError::eTimeout:
            listener->handleCredentialsTimeout();
            break;
        case QDError::eNoError:
            listener->handleCredentialsAcquired(credentials_);
            break;
        default:
            listener->handleCredentialsFailed(result_);
            break;
    }
}

void JAcquisitionReportTask::_onTimeout() {
    const std::shared_ptr<ICredentialsTimeoutListener> store = timeoutListener_.lock();
    if (store == nullptr) {
        // Nothing can signal the trigger any more; it would only wait on the scheduler for ever.
        withdraw();
        return;
    }
    // The listener goes as a raw pointer, null when it has expired.
    store->onRequestTimeout(first_, second_, listener_.lock().get());
}

}  // namespace sockets::jinet
