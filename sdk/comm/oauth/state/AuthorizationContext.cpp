/*
 * Keeps one authorizer's token state under a single mutex. updateWithTokenResponse asks the
 * factory for a new agent and checks expires_in and refresh_token before taking the lock, so a
 * failure changes nothing. It then swaps the agent, expiry, deadline and refresh token together
 * and notifies a copy of the listeners after unlocking. Token reads compare against the uptime
 * deadline, never the wall clock. onTokenRejected ends the token only if the rejecting agent is
 * still the current one. Clocks are read before locking.
 */
#include "comm/oauth/state/AuthorizationContext.h"

#include <limits>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http::auth {

namespace {

constexpr uint64_t kMillisecondsPerSecond = 1000;

// Caps at UINT64_MAX instead of wrapping, so a restored expiration far ahead, such as UINT64_MAX,
// yields the largest deadline rather than one that wrapped into the past.
uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

// Delegates with an empty refresh token, which hasRefreshToken and getRefreshToken treat as none.
AuthorizationContext::AuthorizationContext(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                           const IAuthClockPtr& clock)
    : AuthorizationContext(tokenAgentFactory, QDString(), clock) {}

// Passing the current wall time as expiration makes deadlineFor return uptime now, so the context
// starts with no valid token and a null agent.
AuthorizationContext::AuthorizationContext(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                           const QDString& refreshToken, const IAuthClockPtr& clock)
    : AuthorizationContext(tokenAgentFactory, refreshToken, clock->wallMilliseconds(), nullptr, clock) {}

// deadlineFor reads clock_, which is set by then only because clock_ is declared, and so
// initialised, before deadline_.
AuthorizationContext::AuthorizationContext(const ITokenAgentFactoryPtr& tokenAgentFactory,
                                           const QDString& refreshToken, uint64_t expirationTime,
                                           const IHttpAuthTokenAgentPtr& tokenAgent,
                                           const IAuthClockPtr& clock)
    : tokenAgentFactory_(tokenAgentFactory),
      clock_(clock),
      refreshToken_(refreshToken),
      expirationTime_(expirationTime),
      deadline_(deadlineFor(expirationTime)),
      tokenAgent_(tokenAgent) {
    // Marks the stored copy secure, whatever the argument was.
    refreshToken_.setSecure(true);
}

QDResult AuthorizationContext::updateWithTokenResponse(const QDJsonValue& tokenResponse) {
    // Both clocks are read once up front, so expiry and deadline below count the same lifetime
    // from the same instant.
    const uint64_t wallNow = clock_->wallMilliseconds();
    const uint64_t uptimeNow = clock_->uptimeMilliseconds();
    IHttpAuthTokenAgentPtr agent;
    // The factory runs first; if it refuses the response, nothing has been locked or changed.
    // weak_from_this requires the context to be owned by a shared_ptr.
    QD_RETURN_IF_ERROR(tokenAgentFactory_->createTokenAgent(tokenResponse, weak_from_this(), agent));

    uint32_t expiresIn = 0;
    const QDResult expiresRead = tokenResponse.getMember("expires_in", expiresIn);
    if (expiresRead._isQDResultError()) {
        return QDResult(expiresRead, QDError::eBadProtocol, "Missing expiration timeout", QD_LOCATION);
    }
    // Zero is refused, so the lifetime is at least 1000 ms: 3600 gives 3599000, 1 and 2 both give
    // 1000, and 4294967295 gives 4294967294000, since the value is widened to 64 bits before the
    // arithmetic.
    if (expiresIn == 0) {
        return QDResult(QDError::eBadProtocol, "Invalid expiration timeout", QD_LOCATION);
    }
    // Retired a second before the server's own end, so that no request goes out with a token
    // that expires on the way.
    const uint64_t lifetime = (expiresIn == 1 ? 1 : uint64_t{expiresIn} - 1) * kMillisecondsPerSecond;

    QDString refreshToken;
    refreshToken.setSecure(true);
    const QDResult refreshRead = tokenResponse.getMember("refresh_token", refreshToken);
    // A missing refresh_token (eNotFound) is accepted and keeps the stored one; any other read
    // failure, such as a number or null, aborts before anything changes.
    if (refreshRead._isQDResultError() && refreshRead.getCode() != QDError::eNotFound) {
        return QDResult(refreshRead, QDError::eBadProtocol, "Failed retrieving the refresh token",
                        QD_LOCATION);
    }
    // Marks the token secure again after getMember has filled it, so what is stored below is
    // secure.
    refreshToken.setSecure(true);

    // The listeners are copied under the lock and called after it is released, so a listener can
    // call back into the context without deadlocking, and adds or removes during the calls do not
    // touch this copy.
    ListenerMap listeners;
    {
        QDMutexLock lock(mutex_);
        tokenAgent_ = agent;
        expirationTime_ = wallNow + lifetime;
        deadline_ = uptimeNow + lifetime;
        // An empty refresh_token keeps the stored one.
        if (refreshToken.isEmpty() != QDStatus::eYes) {
            refreshToken_ = refreshToken;
        }
        listeners = listeners_;
    }
    // The map is ordered by pointer, so listeners are called in ascending address order.
    for (const auto& entry : listeners) {
        // A listener's answer changes nothing here.
        (void)entry.second->onAuthorizationUpdate();
    }
    return QDError::eNoError;
}

bool AuthorizationContext::hasRefreshToken() {
    QDMutexLock lock(mutex_);
    return refreshToken_.isEmpty() != QDStatus::eYes;
}

QDResult AuthorizationContext::getRefreshToken(QDString& refreshToken) {
    QDMutexLock lock(mutex_);
    if (refreshToken_.isEmpty() == QDStatus::eYes) {
        return QDResult(QDError::eBadState, "No refresh token available", QD_LOCATION);
    }
    refreshToken = refreshToken_;
    return QDError::eNoError;
}

bool AuthorizationContext::isTokenValid() {
    // A deadline equal to uptime now already counts as expired.
    const uint64_t uptimeNow = clock_->uptimeMilliseconds();
    QDMutexLock lock(mutex_);
    return uptimeNow < deadline_;
}

QDResult AuthorizationContext::getTokenAgent(IHttpAuthTokenAgentPtr& agent) {
    const uint64_t uptimeNow = clock_->uptimeMilliseconds();
    QDMutexLock lock(mutex_);
    if (uptimeNow >= deadline_) {
        return QDResult(QDNetworkError::eAuthError, "No valid authorization token", QD_LOCATION);
    }
    // Reached when the context was restored with a null agent and a deadline still ahead.
    if (tokenAgent_ == nullptr) {
        return qdCheckFailure(QDError::eBadState, "_tokenAgent.get() != nullptr", QD_LOCATION);
    }
    agent = tokenAgent_;
    return QDError::eNoError;
}

uint64_t AuthorizationContext::getExpirationTime() {
    QDMutexLock lock(mutex_);
    return expirationTime_;
}

QDResult AuthorizationContext::addUpdateListener(const IHttpAuthUpdateListenerPtr& listener) {
    QDMutexLock lock(mutex_);
    // emplace leaves an existing entry under the same address in place, so adding a listener twice
    // registers it once.
    listeners_.emplace(listener.get(), listener);
    return QDError::eNoError;
}

QDResult AuthorizationContext::removeUpdateListener(const IHttpAuthUpdateListenerPtr& listener) {
    QDMutexLock lock(mutex_);
    if (listeners_.erase(listener.get()) == 0) {
        return QDError::eNotFound;
    }
    return QDError::eNoError;
}

void AuthorizationContext::onTokenRejected(const IHttpAuthTokenAgentPtr& agent) {
    const uint64_t wallNow = clock_->wallMilliseconds();
    const uint64_t uptimeNow = clock_->uptimeMilliseconds();
    QDMutexLock lock(mutex_);
    // A null agent or a stale one from an earlier response is ignored, so its rejection cannot end
    // the token of a newer response.
    if (agent == nullptr || agent.get() != tokenAgent_.get()) {
        return;
    }
    // Expiry and deadline become now, so isTokenValid is false at once; the refresh token is kept
    // so that a refresh can follow.
    expirationTime_ = wallNow;
    deadline_ = uptimeNow;
    tokenAgent_.reset();
}

uint64_t AuthorizationContext::deadlineFor(uint64_t expirationTime) {
    const uint64_t wallNow = clock_->wallMilliseconds();
    const uint64_t uptimeNow = clock_->uptimeMilliseconds();
    // Example: an expiration 5000 ms past wall now, with uptime U, gives U + 5000; an expiration
    // at or before wall now gives U, which is already expired.
    return expirationTime > wallNow ? saturatingAdd(uptimeNow, expirationTime - wallNow) : uptimeNow;
}

}  // namespace comm::http::auth
