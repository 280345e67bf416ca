// Creates a context restored with its refresh token and a live access token, whose agent then
// reports its rejections to that context. Used once, while the authorizer is built.
#pragma once

#include <cstdint>

#include "comm/oauth/authorizer/IHttpAuthTokenAgentPersist.h"
#include "comm/oauth/authorizer/ITokenAgentFactory.h"
#include "comm/oauth/config/IAuthClock.h"
#include "comm/oauth/state/IAuthorizationContextFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class FullAuthorizationContextFactory : public IAuthorizationContextFactory {
public:
    FullAuthorizationContextFactory(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                    const QDString& refreshToken, uint64_t expirationTime,
                                    const IHttpAuthTokenAgentPersistPtr& tokenAgent,
                                    const IAuthClockPtr& clock = IAuthClock::system());

    QDResult createContext(IAuthorizationContextPtr& context) override;

private:
    const ITokenAgentFactoryPtr tokenAgentFactory_;
    // Secure.
    QDString refreshToken_;
    // Wall-clock milliseconds since 1970.
    const uint64_t expirationTime_;
    const IHttpAuthTokenAgentPersistPtr tokenAgent_;
    const IAuthClockPtr clock_;
};

}  // namespace comm::http::auth
