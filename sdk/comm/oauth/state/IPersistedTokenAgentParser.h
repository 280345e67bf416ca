// Makes a token agent again from persisted access information. Used once, while an authorizer is
// built.
#pragma once

#include <memory>

#include "comm/oauth/authorizer/IHttpAuthTokenAgent.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class AuthAccessInfo;

class IPersistedTokenAgentParser {
public:
    virtual ~IPersistedTokenAgentParser() = default;

    // agent is assigned only on success.
    virtual QDResult parse(const AuthAccessInfo& accessInfo, IHttpAuthTokenAgentPtr& agent) = 0;
};

using IPersistedTokenAgentParserPtr = std::shared_ptr<IPersistedTokenAgentParser>;

}  // namespace comm::http::auth
