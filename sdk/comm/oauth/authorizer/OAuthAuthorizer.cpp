/*
 * Serves each token request from the authorisation context's agent when it has a valid one, and
 * otherwise gathers every waiting consumer behind one token flow that reports back through
 * onFlowSuccess or onFlowFailure. requestToken and revoke store the flow in currentFlow_ under the
 * mutex and start it with the mutex released. Both callbacks take the flow and the waiting
 * consumers out under the mutex, then serve the consumers with no lock held. A revoke asked for
 * while a flow runs waits in pendingRevoke_ until runPendingRevoke picks it up after that flow
 * ends, whichever way it ends.
 */
#include "comm/oauth/authorizer/OAuthAuthorizer.h"

#include <utility>

#include "comm/oauth/authorizer/IHttpAuthTokenAgentPersist.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http::auth {

namespace {

// A failure of the authorizer's own step, as the consumers and handlers hear it.
QDResult occurred(const QDResult& cause) {
    // Keeps cause as the inner result and adds the text "Error occurred"; the tests see it at the
    // end of a chain such as "Error returned|Error occurred".
    return QDResult(cause, "Error occurred", QD_LOCATION);
}

}  // namespace

OAuthAuthorizer::OAuthAuthorizer(IOAuthInitialFlowFactoryPtr initialFlowFactory,
                                 IOAuthRefreshFlowFactoryPtr refreshFlowFactory,
                                 IOAuthRevokeFlowFactoryPtr revokeFlowFactory,
                                 IAuthorizationContextPtr context,
                                 IPersistContextAgentPtr persistContextAgent)
    : initialFlowFactory_(std::move(initialFlowFactory)),
      refreshFlowFactory_(std::move(refreshFlowFactory)),
      revokeFlowFactory_(std::move(revokeFlowFactory)),
      context_(std::move(context)),
      persistContextAgent_(std::move(persistContextAgent)) {}

OAuthAuthorizer::~OAuthAuthorizer() {
    // Cancels whichever flow runs, token or revoke; the flows reach the authorizer only through
    // the weak pointer given to start.
    if (currentFlow_ != nullptr) {
        currentFlow_->cancel();
    }
}

QDResult OAuthAuthorizer::requestToken(const IHttpAuthTokenConsumerPtr& consumer) {
    // Checked before the mutex and the revoked check, so a null consumer gives eBadParameter in
    // every state.
    QD_CHECK_PARAMETER(consumer != nullptr);
    QDMutexLock lock(mutex_);
    QD_RETURN_IF_ERROR(checkState());
    // Asked under the mutex, so that a caller who comes just as a flow ends takes its token
    // instead of starting the next flow.
    IHttpAuthTokenAgentPtr agent;
    // The mutex is released before acceptToken so the consumer may call back into the authorizer;
    // its answer is ignored.
    if (!context_->getTokenAgent(agent)._isQDResultError()) {
        static_cast<void>(lock.unlock());
        static_cast<void>(consumer->acceptToken(agent));
        return QDError::eNoError;
    }
    // emplace leaves an existing entry untouched, so a consumer asking twice keeps one place and
    // is served once.
    waitingConsumers_.emplace(consumer.get(), consumer);
    if (currentFlow_ != nullptr) {
        return QDError::eNoError;
    }

    QDString refreshToken;
    refreshToken.setSecure(true);
    IAuthorizationFlowPtr flow;
    // A context without a refresh token gets the initial flow; otherwise the refresh flow gets the
    // token, e.g. rt0 logs "create refresh rt0".
    const QDResult created = context_->getRefreshToken(refreshToken)._isQDResultError()
                                 ? initialFlowFactory_->createFlow(flow)
                                 : refreshFlowFactory_->createFlow(refreshToken, flow);
    // Only the caller is taken out: no flow ran, so nobody else waits, and the caller learns of
    // the failure from the result alone.
    if (created._isQDResultError()) {
        waitingConsumers_.erase(consumer.get());
        return occurred(created);
    }
    // Stored before unlocking so that callers arriving during start join waitingConsumers_ instead
    // of creating a second flow.
    currentFlow_ = flow;
    static_cast<void>(lock.unlock());

    const QDResult started = flow->start(weak_from_this());
    if (!started._isQDResultError()) {
        return QDError::eNoError;
    }
    const QDResult failure = occurred(started);
    ConsumerMap others;
    static_cast<void>(lock.lock());
    // A callback or another thread may already have ended this flow and stored another; only our
    // own flow is cleared, and only then are its waiters taken.
    if (currentFlow_ == flow) {
        currentFlow_.reset();
        others.swap(waitingConsumers_);
    }
    static_cast<void>(lock.unlock());
    // The caller hears the failure as its return value, so it is left out of the tokenFailure
    // calls.
    others.erase(consumer.get());
    for (const auto& entry : others) {
        static_cast<void>(entry.second->tokenFailure(failure));
    }
    return failure;
}

QDResult OAuthAuthorizer::getPersistentState(QDMemBlock& state) {
    QD_RETURN_IF_ERROR(checkState());
    QD_RETURN_IF_ERROR(persistContextAgent_->persistContext(context_, state));
    return QDError::eNoError;
}

QDResult OAuthAuthorizer::revoke(const IHttpAuthRevokeHandlerPtr& handler) {
    QD_CHECK_PARAMETER(handler != nullptr);
    QDMutexLock lock(mutex_);
    if (revoked_) {
        return QDResult(QDError::eBadState, "Authorizer already revoked", QD_LOCATION);
    }
    // Set before any further check, so the authorizer stays revoked even when this call fails,
    // e.g. with nothing to revoke.
    revoked_ = true;
    if (currentFlow_ != nullptr) {
        // runPendingRevoke starts it once the token flow has ended; a second handler cannot
        // replace it because revoked_ is already set.
        pendingRevoke_ = handler;
        return QDError::eNoError;
    }
    bool nothingToRevoke = false;
    QD_RETURN_IF_ERROR(createRevokeFlowHeld(handler, nothingToRevoke));
    if (nothingToRevoke) {
        return qdCheckFailure(QDError::eBadState, "hasRefreshToken || hasAccessToken || isInProgress",
                              QD_LOCATION);
    }
    const IAuthorizationFlowPtr flow = currentFlow_;
    static_cast<void>(lock.unlock());

    const QDResult started = flow->start(weak_from_this());
    if (started._isQDResultError()) {
        static_cast<void>(lock.lock());
        // Cleared only if no callback has replaced it; the handler is not called, the caller gets
        // the failure.
        if (currentFlow_ == flow) {
            currentFlow_.reset();
        }
        return occurred(started);
    }
    return QDError::eNoError;
}

QDResult OAuthAuthorizer::addUpdateListener(const IHttpAuthUpdateListenerPtr& listener) {
    QD_RETURN_IF_ERROR(context_->addUpdateListener(listener));
    return QDError::eNoError;
}

QDResult OAuthAuthorizer::removeUpdateListener(const IHttpAuthUpdateListenerPtr& listener) {
    QD_RETURN_IF_ERROR(context_->removeUpdateListener(listener));
    return QDError::eNoError;
}

void OAuthAuthorizer::onFlowSuccess(const QDJsonValue& tokenResponse) {
    ConsumerMap consumers;
    IAuthorizationFlowPtr finished;
    QDResult outcome;
    {
        QDMutexLock lock(mutex_);
        // finished keeps the ended flow until this function returns, so it is released after the
        // consumers are served and outside the mutex.
        finished.swap(currentFlow_);
        consumers.swap(waitingConsumers_);
        // Taken over under the authorizer's mutex, so the context's update listeners hear of it
        // before any consumer is served.
        outcome = context_->updateWithTokenResponse(tokenResponse);
    }
    IHttpAuthTokenAgentPtr agent;
    if (!outcome._isQDResultError()) {
        // Asked once, so every waiting consumer gets the same agent.
        outcome = context_->getTokenAgent(agent);
    }
    // A refused response or a missing agent fails every waiting consumer; revoked_ stays clear, so
    // the next request starts a new flow.
    if (outcome._isQDResultError()) {
        const QDResult failure = occurred(outcome);
        for (const auto& entry : consumers) {
            static_cast<void>(entry.second->tokenFailure(failure));
        }
    } else {
        for (const auto& entry : consumers) {
            static_cast<void>(entry.second->acceptToken(agent));
        }
    }
    // Runs after the consumers are served, so it revokes the refresh token this flow just stored
    // (rt1 after rt0).
    runPendingRevoke();
}

void OAuthAuthorizer::onFlowFailure(const QDResult& failure) {
    ConsumerMap consumers;
    IAuthorizationFlowPtr finished;
    {
        QDMutexLock lock(mutex_);
        finished.swap(currentFlow_);
        // The server no longer accepts the refresh token or the grant: no further token comes
        // from this authorizer, and it does not fall back to another flow.
        if (failure.getCode() == QDError::eBadHandle) {
            revoked_ = true;
        }
        consumers.swap(waitingConsumers_);
    }
    for (const auto& entry : consumers) {
        // failure goes out unchanged, without the "Error occurred" wrap.
        static_cast<void>(entry.second->tokenFailure(failure));
    }
    // Runs after eBadHandle as well, so the server still hears the revoke of the refused token.
    runPendingRevoke();
}

// Takes the recursive mutex, so it works both inside requestToken's lock and alone from
// getPersistentState.
QDResult OAuthAuthorizer::checkState() {
    QDMutexLock lock(mutex_);
    return revoked_ ? QDResult(QDError::eBadState) : QDResult(QDError::eNoError);
}

QDResult OAuthAuthorizer::createRevokeFlowHeld(const IHttpAuthRevokeHandlerPtr& handler,
                                               bool& nothingToRevoke) {
    QDString token;
    token.setSecure(true);
    // The refresh token wins; isRefreshToken tells the revoke flow which kind of token it gets.
    bool isRefreshToken = !context_->getRefreshToken(token)._isQDResultError();
    bool found = isRefreshToken;
    IHttpAuthTokenAgentPtr agent;
    if (!found && !context_->getTokenAgent(agent)._isQDResultError()) {
        // Only an agent of the persist interface can give its access token; any other agent counts
        // as nothing to revoke.
        if (const auto persistable = std::dynamic_pointer_cast<IHttpAuthTokenAgentPersist>(agent)) {
            token = persistable->getAccessToken();
            token.setSecure(true);
            found = true;
        }
    }
    // Not an error here: revoke turns it into a check failure, runPendingRevoke into
    // onRevokeReceived.
    nothingToRevoke = !found;
    if (!found) {
        return QDError::eNoError;
    }
    IAuthorizationFlowPtr flow;
    QD_RETURN_IF_ERROR(revokeFlowFactory_->createFlow(token, isRefreshToken, handler, flow));
    // Stored only after the factory succeeded; on failure currentFlow_ keeps its value.
    currentFlow_ = flow;
    return QDError::eNoError;
}

void OAuthAuthorizer::runPendingRevoke() {
    QDMutexLock lock(mutex_);
    IHttpAuthRevokeHandlerPtr handler;
    // Taking the handler out under the mutex makes each pending revoke run once.
    handler.swap(pendingRevoke_);
    if (handler == nullptr) {
        return;
    }
    bool nothingToRevoke = false;
    const QDResult created = createRevokeFlowHeld(handler, nothingToRevoke);
    const IAuthorizationFlowPtr flow = currentFlow_;
    static_cast<void>(lock.unlock());

    // No caller waits on a result here, so every failure goes to the handler.
    if (created._isQDResultError()) {
        static_cast<void>(handler->onRevokeFailure(occurred(created)));
        return;
    }
    if (nothingToRevoke) {
        static_cast<void>(handler->onRevokeReceived());
        return;
    }
    const QDResult started = flow->start(weak_from_this());
    if (started._isQDResultError()) {
        static_cast<void>(lock.lock());
        if (currentFlow_ == flow) {
            currentFlow_.reset();
        }
        static_cast<void>(lock.unlock());
        static_cast<void>(handler->onRevokeFailure(occurred(started)));
    }
}

}  // namespace comm::http::auth
