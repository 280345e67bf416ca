/*
 * Makes a new AuthorizationContext on each call, each sharing the token-agent factory and clock
 * given at construction; it never fails.
 */
#include "comm/http/auth/NewContextFactory.h"

#include <memory>

#include "comm/http/auth/AuthorizationContext.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {

NewContextFactory::NewContextFactory(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                     const IAuthClockPtr& clock)
    : tokenAgentFactory_(tokenAgentFactory), clock_(clock) {}

QDResult NewContextFactory::createContext(IAuthorizationContextPtr& context) {
    // Overwrites whatever context held before.
    context = std::make_shared<AuthorizationContext>(tokenAgentFactory_, clock_);
    return QDError::eNoError;
}

}  // namespace comm::http::auth
