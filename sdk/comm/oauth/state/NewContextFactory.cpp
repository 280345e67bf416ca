/*
 * Builds the fresh context used when no persisted state is restored: createContext makes a
 * token-less AuthorizationContext from the stored token-agent factory and clock, and passes up any
 * failure of that allocation.
 */
#include "comm/oauth/state/NewContextFactory.h"

#include <memory>

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/state/AuthorizationContext.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

NewContextFactory::NewContextFactory(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                     const IAuthClockPtr& clock)
    : tokenAgentFactory_(tokenAgentFactory), clock_(clock) {}

QDResult NewContextFactory::createContext(IAuthorizationContextPtr& context) {
    QD_RETURN_IF_ERROR(authMakeShared<AuthorizationContext>(context, tokenAgentFactory_, clock_));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
