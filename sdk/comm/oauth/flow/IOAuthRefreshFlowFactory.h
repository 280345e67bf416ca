// Makes the flow that trades a refresh token for new tokens. Held by shared pointer by its
// authorizer; any thread.
#pragma once

#include <memory>

#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class IOAuthRefreshFlowFactory {
public:
    virtual ~IOAuthRefreshFlowFactory() = default;

    // A new flow over refreshToken, not started; flow is assigned only on success.
    virtual QDResult createFlow(const QDString& refreshToken, IAuthorizationFlowPtr& flow) = 0;
};

using IOAuthRefreshFlowFactoryPtr = std::shared_ptr<IOAuthRefreshFlowFactory>;

}  // namespace comm::http::auth
