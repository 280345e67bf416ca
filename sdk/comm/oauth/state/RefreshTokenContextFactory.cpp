/*
 * Builds authorization contexts seeded with one stored refresh token. Each context shares the
 * factory's token agent factory and clock. The constructor marks its copy of the token secure, so
 * every later createContext call hands on that secure copy.
 */
#include "comm/oauth/state/RefreshTokenContextFactory.h"

#include <memory>

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/state/AuthorizationContext.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

RefreshTokenContextFactory::RefreshTokenContextFactory(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                                       const QDString& refreshToken,
                                                       const IAuthClockPtr& clock)
    : tokenAgentFactory_(tokenAgentFactory), refreshToken_(refreshToken), clock_(clock) {
    refreshToken_.setSecure(true);
}

QDResult RefreshTokenContextFactory::createContext(IAuthorizationContextPtr& context) {
    QD_RETURN_IF_ERROR(
        authMakeShared<AuthorizationContext>(context, tokenAgentFactory_, refreshToken_, clock_));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
