/*
 * Builds the authorizer's first context from a restored refresh token, expiry and token agent,
 * then makes that agent report its rejections to the new context. The constructor keeps its own
 * copies. createContext can fail at either step, and context is assigned only after both have
 * succeeded.
 */
#include "comm/oauth/state/FullAuthorizationContextFactory.h"

#include <memory>

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/state/AuthorizationContext.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

FullAuthorizationContextFactory::FullAuthorizationContextFactory(
    const ITokenAgentFactoryPtr& tokenAgentFactory, const QDString& refreshToken, uint64_t expirationTime,
    const IHttpAuthTokenAgentPersistPtr& tokenAgent, const IAuthClockPtr& clock)
    : tokenAgentFactory_(tokenAgentFactory),
      refreshToken_(refreshToken),
      expirationTime_(expirationTime),
      tokenAgent_(tokenAgent),
      clock_(clock) {
    // The copy is marked secure, whatever flag the caller's string carried.
    refreshToken_.setSecure(true);
}

QDResult FullAuthorizationContextFactory::createContext(IAuthorizationContextPtr& context) {
    std::shared_ptr<AuthorizationContext> restored;
    // The agent gets only a weak reference to this object below, so the agent does not keep the
    // context alive.
    QD_RETURN_IF_ERROR(authMakeShared<AuthorizationContext>(restored, tokenAgentFactory_, refreshToken_,
                                                            expirationTime_, tokenAgent_, clock_));
    // The restored agent was made without a listener; its rejections belong to this context.
    QD_RETURN_IF_ERROR(tokenAgent_->setTokenAgentListener(std::weak_ptr<ITokenAgentListener>(restored)));
    context = restored;
    return QDError::eNoError;
}

}  // namespace comm::http::auth
