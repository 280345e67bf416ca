// Makes the bearer token agent of a token response. Stateless, held by shared pointer by the
// contexts of one authorizer; any thread.
#pragma once

#include <memory>

#include "comm/oauth/authorizer/ITokenAgentFactory.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class TokenAgentFactory : public ITokenAgentFactory {
public:
    // A BearerTokenAgent of scheme "Bearer" or "User" (whatever the response's letter case) over
    // "access_token". 2025, the cause kept, with "Missing access token" or "Missing token type";
    // 2025 "Invalid access token" for a token with a control byte, which would reach a header
    // verbatim; 2025 "Unsupported authorization scheme" for another token type.
    QDResult createTokenAgent(const QDJsonValue& tokenResponse,
                              const std::weak_ptr<ITokenAgentListener>& listener,
                              IHttpAuthTokenAgentPtr& agent) override;
};

}  // namespace comm::http::auth
