#include "sockets/jinet/connect/JClientTransactionBinder.h"

namespace sockets::jinet {

JClientTransactionBinder::~JClientTransactionBinder() {
    withdraw();
}

IConnectionSpecListenerPtr JClientTransactionBinder::asListener() {
    return IConnectionSpecListenerPtr(shared_from_this(), static_cast<IConnectionSpecListener*>(this));
}

void JClientTransactionBinder::arm(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    startTimeout(scheduler, timeoutMs);
    acquiring_ = true;
}

void JClientTransactionBinder::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    arm(scheduler, timeoutMs);
    provider_->acquireSpec(scheduler, asListener());
}

void JClientTransactionBinder::startFor(const JAddressPtr& address, bool possibleResolveFailure,
                                        jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    arm(scheduler, timeoutMs);
    provider_->reacquireSpec(address, possibleResolveFailure, scheduler, asListener());
}

void JClientTransactionBinder::retry(const JAddressPtr& address, bool possibleResolveFailure) {
    arm(scheduler_, getRemainingTime());
    provider_->reacquireSpec(address, possibleResolveFailure, scheduler_, asListener());
}

void JClientTransactionBinder::withdraw() {
    if (acquiring_) {
        acquiring_ = false;
        provider_->cancelAcquire(scheduler_, this);
    }
}

void JClientTransactionBinder::cancel() {
    cancelTimeout();
    withdraw();
}

void JClientTransactionBinder::handleSpecAcquired(const JConnectionSpecPtr& spec) {
    acquiring_ = false;
    const uint32_t remaining = getRemainingTime();
    cancelTimeout();
    bindSpec(spec, scheduler_, remaining);
}

void JClientTransactionBinder::handleSpecAcquireFailed(const QDResult& failure) {
    acquiring_ = false;
    cancelTimeout();
    fail(QDResult(failure));
}

void JClientTransactionBinder::handleTimeout() {
    withdraw();
    fail(QDResult(QDError::eTimeout, "ConnSpec acqusition timeout", QD_LOCATION));
}

}  // namespace sockets::jinet
