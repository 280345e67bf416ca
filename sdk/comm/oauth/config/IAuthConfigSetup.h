// The auth configuration as the provider's static operations change it. Held by shared pointer;
// any thread. A change reaches only the authorizers built after it.
#pragma once

#include <memory>

#include "comm/oauth/config/IAuthConfig.h"
#include "comm/oauth/state/IPersistCryptoAgent.h"

namespace comm::http::auth {

class IAuthConfigSetup : public IAuthConfig {
public:
    virtual void setPersistAccessToken(bool persistAccessToken) = 0;
    virtual void setPersistCryptoAgent(const IPersistCryptoAgentPtr& agent) = 0;
};

using IAuthConfigSetupPtr = std::shared_ptr<IAuthConfigSetup>;

}  // namespace comm::http::auth
