// Makes the flow that revokes a token. Held by shared pointer by its authorizer; any thread.
#pragma once

#include <memory>

#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "comm/oauth/flow/IHttpAuthRevokeHandler.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class IOAuthRevokeFlowFactory {
public:
    virtual ~IOAuthRevokeFlowFactory() = default;

    // A new flow that revokes token (a refresh token when isRefreshToken) and tells handler the
    // outcome, not started; flow is assigned only on success.
    virtual QDResult createFlow(const QDString& token, bool isRefreshToken,
                                const IHttpAuthRevokeHandlerPtr& handler, IAuthorizationFlowPtr& flow) = 0;
};

using IOAuthRevokeFlowFactoryPtr = std::shared_ptr<IOAuthRevokeFlowFactory>;

}  // namespace comm::http::auth
