// Hears that a resource server rejected a token agent's token. Held weakly by the token agent;
// called on the thread that inspected the response.
#pragma once

#include "comm/oauth/authorizer/IHttpAuthTokenAgent.h"

namespace comm::http::auth {

class ITokenAgentListener {
public:
    virtual ~ITokenAgentListener() = default;

    // agent's token was refused and should not be handed out again.
    virtual void onTokenRejected(const IHttpAuthTokenAgentPtr& agent) = 0;
};

}  // namespace comm::http::auth
