// Creates a context without tokens: the authorizer signs in afresh. Used once, while the authorizer
// is built.
#pragma once

#include "comm/oauth/authorizer/ITokenAgentFactory.h"
#include "comm/oauth/config/IAuthClock.h"
#include "comm/oauth/state/IAuthorizationContextFactory.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class NewContextFactory : public IAuthorizationContextFactory {
public:
    explicit NewContextFactory(const ITokenAgentFactoryPtr& tokenAgentFactory,
                               const IAuthClockPtr& clock = IAuthClock::system());

    QDResult createContext(IAuthorizationContextPtr& context) override;

private:
    const ITokenAgentFactoryPtr tokenAgentFactory_;
    const IAuthClockPtr clock_;
};

}  // namespace comm::http::auth
