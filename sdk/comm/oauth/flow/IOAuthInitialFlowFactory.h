// Makes the flow that obtains the first tokens (code grant or password) when the authorizer holds
// no refresh token. Held by shared pointer by its authorizer; any thread.
#pragma once

#include <memory>

#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class IOAuthInitialFlowFactory {
public:
    virtual ~IOAuthInitialFlowFactory() = default;

    // A new flow, not started; flow is assigned only on success.
    virtual QDResult createFlow(IAuthorizationFlowPtr& flow) = 0;
};

using IOAuthInitialFlowFactoryPtr = std::shared_ptr<IOAuthInitialFlowFactory>;

}  // namespace comm::http::auth
