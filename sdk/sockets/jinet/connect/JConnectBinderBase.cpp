/*
 * Ties one client's connect request to a connect coordinator. Once a connection spec has been
 * acquired, bindSpec gives it to the coordinator along with the spec provider's compiler and the
 * time left. The coordinator then reports back through handleConnectionEstablished or
 * handleConnectionFailed. A success goes straight to the client's listener. A failure either sends
 * the binder back to acquiring for the failed address or reaches the client as its code.
 */
#include "sockets/jinet/connect/JConnectBinderBase.h"

#include "sockets/jinet/connect/JBinderFailureRule.h"

namespace sockets::jinet {

void JConnectBinderBase::setLogPrefix(const char* prefix) {
    name_ = QDString(prefix != nullptr ? prefix : "");
    coordinator_->setLogPrefix(prefix);
}

void JConnectBinderBase::cancel() {
    JClientTransactionBinder::cancel();
    coordinator_->cancel();
}

ISpecCompiler* JConnectBinderBase::getSpecCompiler() {
    return getSpecProvider()->getSpecCompiler();
}

void JConnectBinderBase::bindSpec(const JConnectionSpecPtr& spec, jscheduler::IScheduler* scheduler,
                                  uint32_t remainingMs) {
    // Copied here, before the coordinator starts, because handleConnectionFailed passes this flag
    // to the failure rule later, after the spec may already have been replaced.
    byName_ = spec->resolveByName;
    coordinator_->setListener(this);
    coordinator_->setSpec(spec);
    coordinator_->setSpecCompiler(getSpecCompiler());
    coordinator_->start(scheduler, remainingMs);
}

// The client may drop its connector while it hears the outcome: the binder, and the coordinator
// whose report this is, stay until the report returns.
void JConnectBinderBase::fail(const QDResult& failure) {
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    failure.logInfo("%s", name_.c_str());
    listener_->handleConnectFailed(failure.getCode());
}

void JConnectBinderBase::handleConnectionEstablished(const jscheduler::JSocketPtr& socket, int32_t index) {
    // Keeps the binder alive while the client hears the outcome, in the same way that fail does.
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    listener_->handleConnected(socket, static_cast<uint32_t>(index));
}

void JConnectBinderBase::handleConnectionFailed(QDResultCode code, int32_t index) {
    const EBinderFailureAction action = decideBinderFailure(__PRETTY_FUNCTION__, code, index, byName_);
    // A failure to report needs no address. Any other action looks up the attempt's address, and
    // an index the coordinator cannot map gives null.
    const JAddressPtr address = action == EBinderFailureAction::kReport
                                    ? nullptr
                                    : coordinator_->getAddress(static_cast<uint32_t>(index));
    // With no address, the client hears the raw code. In the test table, index -1 with 4005 by
    // address ends as "failed 4005", and 4002 by name ends as "failed 4002".
    if (address == nullptr) {
        const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
        listener_->handleConnectFailed(code);
        return;
    }
    // A refusal re-acquires with flag 0 ("reacquire b.test 0" for index 1). Any other failure that
    // is kept re-acquires with flag 1 ("reacquire c.test 1" for 4002 by address).
    if (action == EBinderFailureAction::kReacquireAfterAuthFailure) {
        retryAfterRefusal(address, coordinator_->getFailure(code));
        return;
    }
    retryAfterFailure(address, coordinator_->getFailure(code));
}

}  // namespace sockets::jinet
