// Makes the persistable form of a token agent. Stateless, held by shared pointer by the persist
// agent of one authorizer; any thread.
#pragma once

#include <cstdint>

#include "comm/oauth/state/IPersistTokenAgentFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class PersistTokenAgentFactory : public IPersistTokenAgentFactory {
public:
    // A new PersistBearerTokenAgent; 2004 when memory runs out.
    QDResult createPersistTokenAgent(uint32_t scheme, const QDString& accessToken,
                                     IPersistTokenAgentPtr& persistAgent) override;
};

}  // namespace comm::http::auth
