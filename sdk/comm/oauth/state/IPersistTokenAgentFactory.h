// Makes the persistable form of a token agent. Held by shared pointer by the persistence objects of
// one authorizer; stateless, so any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/oauth/state/IPersistTokenAgent.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class IPersistTokenAgentFactory {
public:
    virtual ~IPersistTokenAgentFactory() = default;

    // scheme 0 for "Bearer", 1 for "User"; persistAgent is assigned only on success.
    virtual QDResult createPersistTokenAgent(uint32_t scheme, const QDString& accessToken,
                                             IPersistTokenAgentPtr& persistAgent) = 0;
};

using IPersistTokenAgentFactoryPtr = std::shared_ptr<IPersistTokenAgentFactory>;

}  // namespace comm::http::auth
