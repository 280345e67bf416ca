// Creates a context that holds a persisted refresh token and no access token: the authorizer
// refreshes first. Used once, while the authorizer is built.
#pragma once

#include "comm/oauth/authorizer/ITokenAgentFactory.h"
#include "comm/oauth/config/IAuthClock.h"
#include "comm/oauth/state/IAuthorizationContextFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class RefreshTokenContextFactory : public IAuthorizationContextFactory {
public:
    RefreshTokenContextFactory(const ITokenAgentFactoryPtr& tokenAgentFactory, const QDString& refreshToken,
                               const IAuthClockPtr& clock = IAuthClock::system());

    QDResult createContext(IAuthorizationContextPtr& context) override;

private:
    const ITokenAgentFactoryPtr tokenAgentFactory_;
    // Secure.
    QDString refreshToken_;
    const IAuthClockPtr clock_;
};

}  // namespace comm::http::auth
