// Makes the refresh flows of one authorizer over its request factory. The scope is kept but not
// passed on: the refresh request carries the request factory's own. No state; any thread.
#pragma once

#include "comm/oauth/flow/IOAuthRefreshFlowFactory.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthRefreshFlowFactory : public IOAuthRefreshFlowFactory {
public:
    OAuthRefreshFlowFactory(IOAuthRequestFactoryPtr requestFactory, const QDString& scope)
        : _requestFactory(std::move(requestFactory)), _scope(scope) {}

    // A new refresh flow for the token; 2004 when none can be made.
    QDResult createFlow(const QDString& refreshToken, IAuthorizationFlowPtr& flow) override;

private:
    const IOAuthRequestFactoryPtr _requestFactory;
    const QDString _scope;
};

}  // namespace comm::http::auth
