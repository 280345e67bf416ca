// Makes a bearer token agent again from persisted access information. Stateless; used once, while
// an authorizer is built.
#pragma once

#include "comm/oauth/state/IPersistedTokenAgentParser.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class PersistedTokenAgentParser : public IPersistedTokenAgentParser {
public:
    // Scheme 0 "Bearer", 1 "User", anything else 2008 "Unsupported authorization scheme"; the
    // token bytes' failure passed up. The agent has no listener yet and the stored response.
    QDResult parse(const AuthAccessInfo& accessInfo, IHttpAuthTokenAgentPtr& agent) override;
};

}  // namespace comm::http::auth
