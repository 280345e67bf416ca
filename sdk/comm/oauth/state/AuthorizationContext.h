// The tokens of one authorizer: the refresh token, the current token agent and when its access
// token stops being used. Takes over every token response a flow obtains, tells the update
// listeners, and forgets the access token when a resource server rejects it. Always made inside a
// shared pointer (its agents hold it weakly as their listener); held by its authorizer. Guards
// itself with one mutex, so any thread; listeners are called outside it and may call back in.
//
// The expiration time is wall-clock milliseconds, as reported and persisted; whether the token is
// still used is decided on the uptime clock against a deadline kept beside it, so that setting
// the system time neither extends nor ends a token.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "comm/oauth/authorizer/ITokenAgentFactory.h"
#include "comm/oauth/authorizer/ITokenAgentListener.h"
#include "comm/oauth/config/IAuthClock.h"
#include "comm/oauth/state/IAuthorizationContext.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace comm::http::auth {

class AuthorizationContext : public IAuthorizationContext,
                             public ITokenAgentListener,
                             public std::enable_shared_from_this<AuthorizationContext> {
public:
    // No refresh token and no access token: the authorizer runs its initial flow.
    explicit AuthorizationContext(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                  const IAuthClockPtr& clock = IAuthClock::system());
    // A refresh token and no access token: the authorizer refreshes first.
    AuthorizationContext(const ITokenAgentFactoryPtr& tokenAgentFactory, const QDString& refreshToken,
                         const IAuthClockPtr& clock = IAuthClock::system());
    // Restored with its access token, used until expirationTime (wall-clock milliseconds) as far
    // as the uptime clock counts from now.
    AuthorizationContext(const ITokenAgentFactoryPtr& tokenAgentFactory, const QDString& refreshToken,
                         uint64_t expirationTime, const IHttpAuthTokenAgentPtr& tokenAgent,
                         const IAuthClockPtr& clock = IAuthClock::system());

    // A new agent whose token is used for "expires_in" seconds less one (1 stays 1); a non-empty
    // "refresh_token" replaces the stored one. Failures change nothing and tell nobody: the agent
    // factory's passed up; 2025 "Missing expiration timeout" (cause kept) when "expires_in" is no
    // unsigned 32-bit number; 2025 "Invalid expiration timeout" for 0; 2025 "Failed retrieving
    // the refresh token" (cause kept) for a "refresh_token" that is not a text. On success the
    // update listeners are called in ascending order of address, outside the lock.
    QDResult updateWithTokenResponse(const QDJsonValue& tokenResponse) override;
    bool hasRefreshToken() override;
    // A secure copy; 2035 "No refresh token available" when there is none.
    QDResult getRefreshToken(QDString& refreshToken) override;
    bool isTokenValid() override;
    // 4005 "No valid authorization token" once the token expired or was rejected; 2035 with the
    // parameter-check text for "_tokenAgent.get() != nullptr" while valid without an agent.
    QDResult getTokenAgent(IHttpAuthTokenAgentPtr& agent) override;
    uint64_t getExpirationTime() override;
    // Adds the listener under its address; a listener already there stays as it is. Always 2000.
    QDResult addUpdateListener(const IHttpAuthUpdateListenerPtr& listener) override;
    // 2008 without text when the listener is not registered.
    QDResult removeUpdateListener(const IHttpAuthUpdateListenerPtr& listener) override;

    // The current agent, and only it, is dropped and its token ends now; the refresh token stays.
    void onTokenRejected(const IHttpAuthTokenAgentPtr& agent) override;

private:
    using ListenerMap = std::map<const IHttpAuthUpdateListener*, IHttpAuthUpdateListenerPtr>;

    // The uptime deadline of a wall-clock expiration time, as seen now.
    uint64_t deadlineFor(uint64_t expirationTime);

    const ITokenAgentFactoryPtr tokenAgentFactory_;
    const IAuthClockPtr clock_;
    // Guards every member below.
    QDThreadMutex mutex_;
    // Secure; empty when none is known. Under the lock, since the host may persist the state while
    // a token response is taken over.
    QDString refreshToken_;
    // Wall-clock milliseconds since 1970 at which the access token ends.
    uint64_t expirationTime_ = 0;
    // Uptime milliseconds at which the access token stops being used.
    uint64_t deadline_ = 0;
    // Empty when no access token is known.
    IHttpAuthTokenAgentPtr tokenAgent_;
    ListenerMap listeners_;
};

}  // namespace comm::http::auth
