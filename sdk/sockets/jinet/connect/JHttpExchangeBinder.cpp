/*
 * Relays the HTTP fail-over coordinator's reports to the client's exchange listener. Every report
 * first takes a strong reference to this binder, and most of them call end() before the listener
 * runs, so the coordinator is stopped and the body reader forgotten by the time the client reacts.
 * A failure goes through decideBinderFailure, which either reports it to the client or re-acquires
 * a connection spec for the failing address through the base class's retry paths.
 */
#include "sockets/jinet/connect/JHttpExchangeBinder.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JBinderFailureRule.h"
#include "sockets/jinet/connect/JTargetServerId.h"

namespace sockets::jinet {

// The coordinator is made first, so its failure returns before any binder exists; out is assigned
// only once both objects exist and are linked.
QDResult JHttpExchangeBinder::create(std::shared_ptr<JHttpExchangeBinder>& out) {
    JHttpCifoCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(JHttpCifoCoordinator::create(coordinator));
    coordinator->setLogPrefix("HTTP exchange");
    std::shared_ptr<JHttpExchangeBinder> made(new (std::nothrow) JHttpExchangeBinder(coordinator));
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The coordinator gets a plain pointer to this binder, which owns the coordinator through
    // coordinator_.
    coordinator->setListener(made.get());
    out = std::move(made);
    return QDError::eNoError;
}

// The coordinator is handed the wrapper held in advisory_, not the client's listener, so only a
// weak reference to the client's listener is kept.
void JHttpExchangeBinder::setAdvisoryListener(const std::weak_ptr<IConnectAdvisoryListener>& listener) {
    advisory_.setTarget(listener);
    coordinator_->setAdvisoryListener(advisory_.get());
}

void JHttpExchangeBinder::setAddresses(const JAddressList& addresses, uint32_t firstIndex) {
    // A server id is passed on only when findTargetServerId finds one for these addresses;
    // otherwise the coordinator keeps the one it already had.
    if (const std::shared_ptr<QDMemBlock> serverId = findTargetServerId(*getSpecProvider(), addresses)) {
        coordinator_->setServerId(serverId);
    }
    coordinator_->setAddresses(addresses, firstIndex);
}

// Between responses there is no reader, so this answers a precondition failure instead of
// forwarding.
QDResult JHttpExchangeBinder::readBody(uint8_t* buffer, uint64_t size, uint64_t* got) {
    if (bodyReader_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    return bodyReader_->readBody(buffer, size, got);
}

// The client is not told: the base withdraws any pending acquisition, then end() stops the
// coordinator.
void JHttpExchangeBinder::cancel() {
    JClientTransactionBinder::cancel();
    end();
}

// The reader is cleared before the coordinator is cancelled, so a read made during the cancel
// already finds no reader.
void JHttpExchangeBinder::end() {
    bodyReader_ = nullptr;
    coordinator_->cancel();
}

// Runs each time a spec is acquired, including after a re-acquisition, so every run restarts the
// coordinator with that spec, the provider's compiler and only the time left; byName_ is kept for
// the failure rule.
void JHttpExchangeBinder::bindSpec(const JConnectionSpecPtr& spec, jscheduler::IScheduler* scheduler,
                                   uint32_t remainingMs) {
    byName_ = spec->resolveByName;
    coordinator_->setSpec(spec);
    coordinator_->setSpecCompiler(getSpecProvider()->getSpecCompiler());
    coordinator_->start(scheduler, remainingMs);
}

// The client may drop its exchange while it hears a report: the binder, and the coordinator whose
// report this is, stay until the report returns.
void JHttpExchangeBinder::fail(const QDResult& failure) {
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    listener_->handleExchangeFailed(QDResult(failure));
}

// The acquisition and the coordinator are both stopped before the client hears the time-out, so
// whatever the client does in reply meets a finished binder.
void JHttpExchangeBinder::handleTimeout() {
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    JClientTransactionBinder::cancel();
    end();
    listener_->handleExchangeTimedOut();
}

// end() comes first, so a read made after completion answers the precondition failure.
void JHttpExchangeBinder::handleHttpCifoCompleted() {
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    end();
    listener_->handleExchangeCompleted();
}

// The reader stays in use until end() clears it.
void JHttpExchangeBinder::handleHttpCifoResponseHeaders(const jhttp::JHttpResponse& response,
                                                        jhttp::IHttpBodyReader* reader) {
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    bodyReader_ = reader;
    listener_->handleResponseHead(response.getStatusCode(), response.getReasonPhrase(),
                                  response.getHeaders());
}

void JHttpExchangeBinder::handleHttpCifoBodyDataAvailable() {
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    listener_->handleBodyDataAvailable();
}

// For kReport no address is looked up; for a retry action, index selects the address to re-acquire
// for.
void JHttpExchangeBinder::handleHttpCifoFailed(const QDResult& result, int32_t index) {
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    const EBinderFailureAction action =
        decideBinderFailure(__PRETTY_FUNCTION__, result.getCode(), index, byName_);
    const JAddressPtr address = action == EBinderFailureAction::kReport
                                    ? nullptr
                                    : coordinator_->getAddress(static_cast<uint32_t>(index));
    end();
    // When no address was found, the failure goes to the client unchanged.
    if (address == nullptr) {
        listener_->handleExchangeFailed(QDResult(result));
        return;
    }
    // An authentication refusal re-acquires through the refusal path, which uses the credentials
    // passed in setAuthProvider; every other retry action goes through retryAfterFailure.
    if (action == EBinderFailureAction::kReacquireAfterAuthFailure) {
        retryAfterRefusal(address, result);
        return;
    }
    retryAfterFailure(address, result);
}

void JHttpExchangeBinder::handleHttpCifoTimedOut() {
    const std::shared_ptr<JClientTransactionBinder> self = weak_from_this().lock();
    end();
    listener_->handleExchangeTimedOut();
}

}  // namespace sockets::jinet
