// Revokes one token at the revocation endpoint and reports only to its revoke handler (held
// shared); the authorizer's callback is never called. Made for one run by OAuthRevokeFlowFactory.
// Threads and locking as OAuthRefreshTokenFlow's.
#pragma once

#include <memory>

#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "comm/oauth/flow/IHttpAuthRevokeHandler.h"
#include "comm/oauth/flow/IOAuthRequestCallback.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "comm/oauth/flow/OAuthFlowRequestSlot.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthRevokeTokenFlow : public IAuthorizationFlow,
                             public IOAuthRequestCallback,
                             public std::enable_shared_from_this<OAuthRevokeTokenFlow> {
public:
    // The token is kept secure.
    OAuthRevokeTokenFlow(const QDString& token, bool isRefreshToken, IHttpAuthRevokeHandlerPtr handler,
                         IOAuthRequestFactoryPtr requestFactory);

    // Creates and sends the revocation; callback is not kept. Failures are returned.
    QDResult start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) override;
    void cancel() override;
    // The handler hears onRevokeReceived (the answer is not looked at) or onRevokeFailure.
    void handleResponse(const QDJsonValue& response) override;
    void handleRequestFailure(const QDResult& failure) override;

private:
    const QDString _token;  // secure
    const bool _isRefreshToken;
    const IHttpAuthRevokeHandlerPtr _handler;
    const IOAuthRequestFactoryPtr _requestFactory;
    OAuthFlowRequestSlot _slot;
};

}  // namespace comm::http::auth
