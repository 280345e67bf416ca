// Makes the revoke flows of one authorizer over its request factory. No state; any thread.
#pragma once

#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "comm/oauth/flow/IOAuthRevokeFlowFactory.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class OAuthRevokeFlowFactory : public IOAuthRevokeFlowFactory {
public:
    explicit OAuthRevokeFlowFactory(IOAuthRequestFactoryPtr requestFactory)
        : _requestFactory(std::move(requestFactory)) {}

    // A new revoke flow; 2004 when none can be made.
    QDResult createFlow(const QDString& token, bool isRefreshToken, const IHttpAuthRevokeHandlerPtr& handler,
                        IAuthorizationFlowPtr& flow) override;

private:
    const IOAuthRequestFactoryPtr _requestFactory;
};

}  // namespace comm::http::auth
