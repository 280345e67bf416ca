/*
 * Runs the binder's acquisition cycle. arm withdraws any earlier request, starts the time-out and
 * registers a new request as a triggered scheduler task before the provider gets it as its
 * listener. An answer ends the request and stops the time-out; the refusal and failure guards may
 * then fail at once with a remembered result, otherwise the spec is bound with the time left.
 * Retries note their outcome against the last bound spec and ask again with the remaining time.
 */
#include "sockets/jinet/connect/JClientTransactionBinder.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

JClientTransactionBinder::~JClientTransactionBinder() {
    if (request_ == nullptr) {
        return;
    }
    // On the thread that armed the request the scheduler may be used, so the request is withdrawn
    // at once.
    if (std::this_thread::get_id() == thread_) {
        withdraw();
        return;
    }
    // Off the scheduler's thread neither the scheduler nor the pending time-out task may be
    // touched: the scheduler runs the withdrawal, and the task fires into nobody.
    request_->withdrawLater();
    abandonTimeout();
}

IConnectionSpecListenerPtr JClientTransactionBinder::arm(jscheduler::IScheduler* scheduler,
                                                         uint32_t timeoutMs) {
    // Any earlier request is withdrawn first, so its late answer reaches nobody.
    withdraw();
    startTimeout(scheduler, timeoutMs);
    thread_ = std::this_thread::get_id();
    // The aliasing constructor shares ownership of the binder while pointing at its private
    // listener base.
    request_ = std::make_shared<JSpecAcquisitionRequest>(
        IConnectionSpecListenerPtr(shared_from_this(), static_cast<IConnectionSpecListener*>(this)),
        provider_, scheduler);
    // The task is triggered by the request's own event, the path withdrawLater uses to reach the
    // scheduler's thread.
    scheduler->addTriggeredTask(request_, request_->getEvent());
    return request_;
}

void JClientTransactionBinder::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    // arm runs before acquireSpec is called, so a provider that answers within the call finds the
    // request in place and the full time.
    provider_->acquireSpec(scheduler, arm(scheduler, timeoutMs));
}

void JClientTransactionBinder::startFor(const JAddressPtr& address, bool possibleResolveFailure,
                                        jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    provider_->reacquireSpec(address, possibleResolveFailure, scheduler, arm(scheduler, timeoutMs));
}

void JClientTransactionBinder::retry(const JAddressPtr& address, bool possibleResolveFailure) {
    // getRemainingTime is evaluated before arm restarts the time-out: started with 10000 ms and
    // retried at 3000 ms, the new request gets 7000.
    provider_->reacquireSpec(address, possibleResolveFailure, scheduler_,
                             arm(scheduler_, getRemainingTime()));
}

void JClientTransactionBinder::retryAfterRefusal(const JAddressPtr& address, const QDResult& refusal) {
    if (bound_ != nullptr) {
        refusals_.noteRefusal(*bound_, address.get(), refusal);
    }
    retry(address, false);
}

void JClientTransactionBinder::retryAfterFailure(const JAddressPtr& address, const QDResult& failure) {
    if (bound_ != nullptr) {
        failures_.noteFailure(*bound_, failure);
    }
    retry(address, true);
}

void JClientTransactionBinder::endRequest() {
    if (request_ != nullptr) {
        scheduler_->removeTask(request_);
        request_.reset();
    }
}

void JClientTransactionBinder::withdraw() {
    if (request_ != nullptr) {
        // Kept in a local because endRequest clears request_; the task leaves the scheduler before
        // the request is withdrawn.
        const std::shared_ptr<JSpecAcquisitionRequest> request = request_;
        endRequest();
        request->withdraw();
    }
}

void JClientTransactionBinder::cancel() {
    cancelTimeout();
    withdraw();
}

void JClientTransactionBinder::handleSpecAcquired(const JConnectionSpecPtr& spec) {
    endRequest();
    // The time left is read while the time-out is still armed.
    const uint32_t remaining = getRemainingTime();
    cancelTimeout();
    if (const QDResult* refusal = refusals_.findRepeatedRefusal(*spec)) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: refused that way before",
                      __PRETTY_FUNCTION__);
        fail(QDResult(*refusal));
        return;
    }
    if (const QDResult* failure = failures_.findRepeatedFailure(*spec)) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: failed that way before",
                      __PRETTY_FUNCTION__);
        fail(QDResult(*failure));
        return;
    }
    // Recorded before bindSpec, so a later refusal or failure is noted against this spec.
    bound_ = spec;
    bindSpec(spec, scheduler_, remaining);
}

void JClientTransactionBinder::handleSpecAcquireFailed(const QDResult& failure) {
    endRequest();
    cancelTimeout();
    fail(QDResult(failure));
}

void JClientTransactionBinder::handleTimeout() {
    withdraw();
    fail(QDResult(QDError::eTimeout, "ConnSpec acqusition timeout", QD_LOCATION));
}

}  // namespace sockets::jinet
