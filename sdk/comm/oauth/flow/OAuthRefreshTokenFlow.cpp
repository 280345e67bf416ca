/*
 * Runs one refresh. start records the callback and has the slot create the refresh request under
 * the slot's mutex. Each outcome asks the slot, under that same mutex, whether it is still to be
 * heard, and reports it only after the mutex is released.
 */
#include "comm/oauth/flow/OAuthRefreshTokenFlow.h"

#include "comm/oauth/config/AuthSecureText.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http::auth {

OAuthRefreshTokenFlow::OAuthRefreshTokenFlow(const QDString& refreshToken,
                                             IOAuthRequestFactoryPtr requestFactory)
    : _refreshToken(authSecureCopy(refreshToken)), _requestFactory(std::move(requestFactory)) {}

QDResult OAuthRefreshTokenFlow::start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) {
    QDMutexLock lock(_slot.mutex());
    _callback = callback;
    // Weak, so the request never keeps the flow alive; weak_from_this needs the flow to be owned
    // by a shared_ptr.
    const std::weak_ptr<IOAuthRequestCallback> self = weak_from_this();
    QD_RETURN_IF_ERROR(_slot.startHeld([&](IOAuthRequestPtr& request) {
        return _requestFactory->createRefreshRequest(_refreshToken, self, request);
    }));
    return QDError::eNoError;
}

void OAuthRefreshTokenFlow::cancel() {
    _slot.cancel(true);
}

void OAuthRefreshTokenFlow::handleResponse(const QDJsonValue& response) {
    // finishedCallback's lock ends when it returns, so the callback runs without the mutex held.
    if (const std::shared_ptr<IAuthorizationFlowCallback> callback = finishedCallback()) {
        callback->onFlowSuccess(response);
    }
}

void OAuthRefreshTokenFlow::handleRequestFailure(const QDResult& failure) {
    if (const std::shared_ptr<IAuthorizationFlowCallback> callback = finishedCallback()) {
        callback->onFlowFailure(failure);
    }
}

std::shared_ptr<IAuthorizationFlowCallback> OAuthRefreshTokenFlow::finishedCallback() {
    QDMutexLock lock(_slot.mutex());
    // An empty pointer also when the authorizer's callback is already gone.
    return _slot.finish() ? _callback.lock() : nullptr;
}

}  // namespace comm::http::auth
