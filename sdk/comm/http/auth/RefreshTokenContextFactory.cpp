/*
 * Builds authorization contexts over one shared token agent factory, refresh token and clock. Each
 * createContext call makes a new AuthorizationContext from them.
 */
#include "comm/http/auth/RefreshTokenContextFactory.h"

#include <memory>

#include "comm/http/auth/AuthorizationContext.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {

RefreshTokenContextFactory::RefreshTokenContextFactory(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                                       const QDString& refreshToken,
                                                       const IAuthClockPtr& clock)
    : tokenAgentFactory_(tokenAgentFactory), refreshToken_(refreshToken), clock_(clock) {
    // Flags the stored token secure once, so every context made later is given the flagged token.
    refreshToken_.setSecure(true);
}

QDResult RefreshTokenContextFactory::createContext(IAuthorizationContextPtr& context) {
    context = std::make_shared<AuthorizationContext>(tokenAgentFactory_, refreshToken_, clock_);
    // Always succeeds.
    return QDError::eNoError;
}

}  // namespace comm::http::auth
