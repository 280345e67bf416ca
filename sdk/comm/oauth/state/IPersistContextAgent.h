// Writes an authorisation context as the persisted, framed state block. Held by shared pointer by
// its authorizer; runs on the thread of the caller of getPersistentState.
#pragma once

#include <memory>

#include "comm/oauth/state/IAuthorizationContext.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class IPersistContextAgent {
public:
    virtual ~IPersistContextAgent() = default;

    // The whole block, frame included, into out; out is not to be used after a failure.
    virtual QDResult persistContext(const IAuthorizationContextPtr& context, QDMemBlock& out) = 0;
};

using IPersistContextAgentPtr = std::shared_ptr<IPersistContextAgent>;

}  // namespace comm::http::auth
