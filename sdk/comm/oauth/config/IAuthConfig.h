// The process-wide settings that every authorizer reads once, when it is built: whether the
// persisted state carries the access token, and the crypto agent of persisted bytes. Held by
// shared pointer; any thread.
#pragma once

#include <memory>

#include "comm/oauth/state/IPersistCryptoAgent.h"

namespace comm::http::auth {

class IAuthConfig {
public:
    virtual ~IAuthConfig() = default;

    // The persisted state carries the access information as well as the refresh token.
    virtual bool getPersistAccessToken() = 0;
    // A copy of the pointer to the crypto agent; empty when none is installed.
    virtual IPersistCryptoAgentPtr getPersistCryptoAgent() = 0;
};

using IAuthConfigPtr = std::shared_ptr<IAuthConfig>;

}  // namespace comm::http::auth
