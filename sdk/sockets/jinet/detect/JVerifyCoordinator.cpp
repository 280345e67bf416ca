/*
 * Walks the collector's entries with one owned JSpecVerifier, which reports back through the
 * coordinator's private listener methods. A failure or time-out moves cursor_ on and tries the
 * next entry, while a success hands the entry to verifiedListener_ and ends the walk. The walk's
 * time-out starts before the first attempt, and each attempt gets only what remains of it.
 */
#include "sockets/jinet/detect/JVerifyCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

JVerifyCoordinator::JVerifyCoordinator(std::shared_ptr<JSpecVerifier> verifier)
    : verifier_(std::move(verifier)) {}

QDResult JVerifyCoordinator::create(std::shared_ptr<JVerifyCoordinator>& out) {
    out.reset();
    std::shared_ptr<JSpecVerifier> verifier;
    QD_RETURN_IF_ERROR(JSpecVerifier::create(verifier));
    out.reset(new (std::nothrow) JVerifyCoordinator(std::move(verifier)));
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The verifier keeps a raw pointer back to the coordinator that owns it.
    out->verifier_->setListener(out.get());
    return QDError::eNoError;
}

void JVerifyCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    startTimeout(scheduler, timeoutMs);
    cursor_ = 0;
    verifyNext();
}

void JVerifyCoordinator::cancel() {
    cancelTimeout();
    verifier_->cancel();
}

void JVerifyCoordinator::verifyNext() {
    // An empty collector or a passed deadline ends the walk at once, and the deadline is checked
    // again before each later entry.
    if (cursor_ >= collector_->getEntries().size() || deadline_.isExpired()) {
        complete();
        return;
    }
    const JSpecCollector::Entry& entry = collector_->getEntries()[cursor_];
    // Old ping times are cleared only for the entry about to be tried, so untried entries keep
    // theirs.
    entry.getExtra()->pingTimes.clear();
    verifier_->setSpec(entry.getSpec(), entry.getExtra());
    verifier_->verify(scheduler_, getRemainingTime());
}

void JVerifyCoordinator::complete() {
    cancelTimeout();
    listener_->verifyCompleted();
}

void JVerifyCoordinator::specVerified() {
    const JSpecCollector::Entry& entry = collector_->getEntries()[cursor_];
    verifiedListener_->addSpec(entry.getSpec(), entry.getExtra());
    complete();
}

void JVerifyCoordinator::specFailed(const QDResult& /*failure*/) {
    ++cursor_;
    verifyNext();
}

void JVerifyCoordinator::specTimedOut() {
    ++cursor_;
    verifyNext();
}

void JVerifyCoordinator::_onTimeout() {
    verifier_->cancel();
    listener_->verifyCompleted();
}

}  // namespace sockets::jinet
