/*
 * Runs a password sign-in. start records the callback and clears the cancelled flag, then asks the
 * source for credentials through a consumer that holds the flow weakly. Credentials become a
 * password request that is sent without the mutex and adopted by the slot afterwards. Its answer
 * arrives through handleResponse or handleRequestFailure, where the slot's finish decides whether
 * the callback is told; reportTo takes the callback under the mutex, and the call is made after
 * letting go.
 */
#include "comm/oauth/flow/OAuthPasswordTokenFlow.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http::auth {

// Once the flow is gone, the host's call does nothing and still answers success; the flow's own
// result is discarded.
QDResult OAuthPasswordTokenFlow::CredentialsConsumer::acceptCredentials(const QDString& userName,
                                                                        const QDString& password) {
    if (const std::shared_ptr<OAuthPasswordTokenFlow> flow = _flow.lock()) {
        static_cast<void>(flow->acceptCredentials(userName, password));
    }
    return QDError::eNoError;
}

QDResult OAuthPasswordTokenFlow::CredentialsConsumer::credentialsNotAvailable(const QDResult& failure) {
    if (const std::shared_ptr<OAuthPasswordTokenFlow> flow = _flow.lock()) {
        static_cast<void>(flow->credentialsNotAvailable(failure));
    }
    return QDError::eNoError;
}

OAuthPasswordTokenFlow::OAuthPasswordTokenFlow(IHttpCredentialsSourcePtr credentialsSource,
                                               const QDString& scope, IOAuthRequestFactoryPtr requestFactory)
    : _credentialsSource(std::move(credentialsSource)),
      _scope(scope),
      _requestFactory(std::move(requestFactory)) {}

// The callback and the flag are set under the mutex before the source is asked, so an answer
// coming on the host's thread finds them.
QDResult OAuthPasswordTokenFlow::start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) {
    {
        QDMutexLock lock(_slot.mutex());
        _callback = callback;
        _slot.restart();
    }
    const auto consumer = std::make_shared<CredentialsConsumer>(weak_from_this());
    QD_RETURN_IF_ERROR(_credentialsSource->requestCredentials(_scope, consumer));
    return QDError::eNoError;
}

void OAuthPasswordTokenFlow::cancel() {
    _slot.cancel(false);
}

// The cancel check comes before sending. A cancel that arrives while the request is made or sent
// is caught by adopt, which cancels the request at once. The request's callback is the flow, held
// weakly.
QDResult OAuthPasswordTokenFlow::acceptCredentials(const QDString& userName, const QDString& password) {
    if (_slot.isCancelled()) {
        return QDError::eNoError;
    }
    IOAuthRequestPtr request;
    QDResult result = _requestFactory->createPasswordRequest(userName, password, weak_from_this(), request);
    if (!result._isQDResultError()) {
        result = request->send();
    }
    if (result._isQDResultError()) {
        if (const std::shared_ptr<IAuthorizationFlowCallback> callback = reportTo(true)) {
            callback->onFlowFailure(result);
        }
        return QDError::eNoError;
    }
    _slot.adopt(request);
    return QDError::eNoError;
}

QDResult OAuthPasswordTokenFlow::credentialsNotAvailable(const QDResult& failure) {
    // Passing the negated cancelled flag makes a cancelled flow report nothing; the host's failure
    // gets the added line "Error occurred".
    if (const std::shared_ptr<IAuthorizationFlowCallback> callback = reportTo(!_slot.isCancelled())) {
        callback->onFlowFailure(QDResult(failure, "Error occurred", QD_LOCATION));
    }
    return QDError::eNoError;
}

void OAuthPasswordTokenFlow::handleResponse(const QDJsonValue& response) {
    if (const std::shared_ptr<IAuthorizationFlowCallback> callback = reportTo(_slot.finish())) {
        callback->onFlowSuccess(response);
    }
}

void OAuthPasswordTokenFlow::handleRequestFailure(const QDResult& failure) {
    if (const std::shared_ptr<IAuthorizationFlowCallback> callback = reportTo(_slot.finish())) {
        callback->onFlowFailure(failure);
    }
}

// Locks the weak callback under the mutex, so a start setting a new callback is not read halfway;
// the caller then calls it without the mutex. An authorizer that is already gone gives an empty
// pointer.
std::shared_ptr<IAuthorizationFlowCallback> OAuthPasswordTokenFlow::reportTo(bool finished) {
    QDMutexLock lock(_slot.mutex());
    return finished ? _callback.lock() : nullptr;
}

}  // namespace comm::http::auth
