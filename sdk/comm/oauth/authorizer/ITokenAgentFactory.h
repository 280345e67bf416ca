// Makes the token agent of a token response. Held by shared pointer by the authorisation contexts
// that one authorizer creates; stateless, so any thread.
#pragma once

#include <memory>

#include "comm/oauth/authorizer/IHttpAuthTokenAgent.h"
#include "comm/oauth/authorizer/ITokenAgentListener.h"
#include "qdrt/core/QDResult.h"

class QDJsonValue;

namespace comm::http::auth {

class ITokenAgentFactory {
public:
    virtual ~ITokenAgentFactory() = default;

    // An agent over the response's token that tells listener (held weakly) of its rejection; agent
    // is assigned only on success.
    virtual QDResult createTokenAgent(const QDJsonValue& tokenResponse,
                                      const std::weak_ptr<ITokenAgentListener>& listener,
                                      IHttpAuthTokenAgentPtr& agent) = 0;
};

using ITokenAgentFactoryPtr = std::shared_ptr<ITokenAgentFactory>;

}  // namespace comm::http::auth
