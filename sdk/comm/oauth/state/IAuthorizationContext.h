// The current authorisation state of one authorizer: refresh token, access token agent and its
// expiry, and the listeners told of each new token response. Held by shared pointer by its
// authorizer; guards itself, so any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/oauth/authorizer/IHttpAuthTokenAgent.h"
#include "comm/oauth/authorizer/IHttpAuthUpdateListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDJsonValue;

namespace comm::http::auth {

class IAuthorizationContext {
public:
    virtual ~IAuthorizationContext() = default;

    // Takes over the tokens of a token response and tells the update listeners.
    virtual QDResult updateWithTokenResponse(const QDJsonValue& tokenResponse) = 0;
    virtual bool hasRefreshToken() = 0;
    virtual QDResult getRefreshToken(QDString& refreshToken) = 0;
    // An access token is held and has not expired.
    virtual bool isTokenValid() = 0;
    // The agent of the valid access token; agent untouched on failure.
    virtual QDResult getTokenAgent(IHttpAuthTokenAgentPtr& agent) = 0;
    // When the access token expires, in milliseconds since 1970.
    virtual uint64_t getExpirationTime() = 0;
    virtual QDResult addUpdateListener(const IHttpAuthUpdateListenerPtr& listener) = 0;
    // Forgets the listener, found by its address.
    virtual QDResult removeUpdateListener(const IHttpAuthUpdateListenerPtr& listener) = 0;
};

using IAuthorizationContextPtr = std::shared_ptr<IAuthorizationContext>;

}  // namespace comm::http::auth
