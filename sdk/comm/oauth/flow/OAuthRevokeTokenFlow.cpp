/*
 * Runs a single token revocation. start asks the request factory, through the slot, for a revoke
 * request whose callback is this flow, passed weakly so the request does not own it. The slot
 * decides whether an answer or failure still finishes the run before the handler hears it, and
 * cancel goes through the slot as well.
 */
#include "comm/oauth/flow/OAuthRevokeTokenFlow.h"

#include "comm/oauth/config/AuthSecureText.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

OAuthRevokeTokenFlow::OAuthRevokeTokenFlow(const QDString& token, bool isRefreshToken,
                                           IHttpAuthRevokeHandlerPtr handler,
                                           IOAuthRequestFactoryPtr requestFactory)
    : _token(authSecureCopy(token)),
      _isRefreshToken(isRefreshToken),
      _handler(std::move(handler)),
      _requestFactory(std::move(requestFactory)) {}

QDResult OAuthRevokeTokenFlow::start(const std::weak_ptr<IAuthorizationFlowCallback>&) {
    // weak_from_this is empty unless the flow is already owned by a shared pointer.
    const std::weak_ptr<IOAuthRequestCallback> self = weak_from_this();
    QD_RETURN_IF_ERROR(_slot.startHeld([&](IOAuthRequestPtr& request) {
        return _requestFactory->createRevokeRequest(_token, _isRefreshToken, self, request);
    }));
    return QDError::eNoError;
}

void OAuthRevokeTokenFlow::cancel() {
    _slot.cancel(true);
}

void OAuthRevokeTokenFlow::handleResponse(const QDJsonValue&) {
    // finish gates delivery, and after cancel it lets nothing through; a null handler drops the
    // outcome, and the handler's return is ignored.
    if (_slot.finish() && _handler) {
        static_cast<void>(_handler->onRevokeReceived());
    }
}

void OAuthRevokeTokenFlow::handleRequestFailure(const QDResult& failure) {
    if (_slot.finish() && _handler) {
        static_cast<void>(_handler->onRevokeFailure(failure));
    }
}

}  // namespace comm::http::auth
