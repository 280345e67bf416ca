// One run of a grant: code grant, password, refresh or revoke. Held by shared pointer by the
// authorizer while it runs; runs once. Any thread.
#pragma once

#include <memory>

#include "comm/oauth/flow/IAuthorizationFlowCallback.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class IAuthorizationFlow {
public:
    virtual ~IAuthorizationFlow() = default;

    // Begins the flow; its outcome arrives later through callback (held weakly). The revoke flow
    // reports to its revoke handler instead and never calls callback.
    virtual QDResult start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) = 0;
    // Stops the flow; nothing is reported after it.
    virtual void cancel() = 0;
};

using IAuthorizationFlowPtr = std::shared_ptr<IAuthorizationFlow>;

}  // namespace comm::http::auth
