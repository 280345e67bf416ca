// Trades one refresh token for new tokens with a refresh request and reports the outcome to the
// authorizer's callback (held weakly). Made for one run by OAuthRefreshFlowFactory; holds the
// request factory and, while it runs, the request. start and cancel run on the authorizer's callers'
// threads and hold the flow's mutex across the request's creation, send and cancel; outcomes come on
// the thread that delivers HTTP results, and callbacks are made after the mutex is let go.
#pragma once

#include <memory>

#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "comm/oauth/flow/IAuthorizationFlowCallback.h"
#include "comm/oauth/flow/IOAuthRequestCallback.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "comm/oauth/flow/OAuthFlowRequestSlot.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthRefreshTokenFlow : public IAuthorizationFlow,
                              public IOAuthRequestCallback,
                              public std::enable_shared_from_this<OAuthRefreshTokenFlow> {
public:
    // The refresh token is kept secure.
    OAuthRefreshTokenFlow(const QDString& refreshToken, IOAuthRequestFactoryPtr requestFactory);

    // Creates and sends the refresh request; a failure of either is returned and no callback follows.
    QDResult start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) override;
    // Cancels the running request before it returns; nothing is reported afterwards.
    void cancel() override;
    void handleResponse(const QDJsonValue& response) override;
    void handleRequestFailure(const QDResult& failure) override;

private:
    // Drops the request; the callback when the outcome is to be reported, else empty.
    std::shared_ptr<IAuthorizationFlowCallback> finishedCallback();

    const QDString _refreshToken;  // secure
    const IOAuthRequestFactoryPtr _requestFactory;
    std::weak_ptr<IAuthorizationFlowCallback> _callback;  // guarded by the slot's mutex
    OAuthFlowRequestSlot _slot;
};

}  // namespace comm::http::auth
