/*
 * Bridges a binder and its connection-spec provider. The provider's answers arrive here and reach
 * the binder only while its weak pointer still locks, and a withdrawal reaches the provider under
 * this object's address. withdrawLater only sets the triggered event, so the scheduler later calls
 * executeTask, which withdraws on the scheduler's own thread.
 */
#include "sockets/jinet/connect/JSpecAcquisitionRequest.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

namespace sockets::jinet {

JSpecAcquisitionRequest::JSpecAcquisitionRequest(std::weak_ptr<IConnectionSpecListener> binder,
                                                 IConnectionSpecProviderPtr provider,
                                                 jscheduler::IScheduler* scheduler)
    : JTriggeredTaskBase(nullptr, false),
      binder_(std::move(binder)),
      provider_(std::move(provider)),
      scheduler_(scheduler) {}

void JSpecAcquisitionRequest::handleSpecAcquired(const JConnectionSpecPtr& spec) {
    // An answer for a binder that is already destroyed is dropped without a report.
    if (const std::shared_ptr<IConnectionSpecListener> binder = binder_.lock()) {
        binder->handleSpecAcquired(spec);
    }
}

void JSpecAcquisitionRequest::handleSpecAcquireFailed(const QDResult& failure) {
    if (const std::shared_ptr<IConnectionSpecListener> binder = binder_.lock()) {
        binder->handleSpecAcquireFailed(failure);
    }
}

void JSpecAcquisitionRequest::withdraw() {
    provider_->cancelAcquire(scheduler_, this);
}

void JSpecAcquisitionRequest::withdrawLater() {
    // Called from a destructor, which has nobody to hand a failure to.
    qdReportResultIfError(QDLogLevel::eError, getEvent()->set(), QD_LOCATION);
}

void JSpecAcquisitionRequest::executeTask(jscheduler::IScheduler* /*scheduler*/) {
    withdraw();
}

}  // namespace sockets::jinet
