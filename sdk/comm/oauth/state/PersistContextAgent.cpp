/*
 * Turns an authorization context into the framed state block an authorizer persists.
 * persistContext reads the refresh token, optionally has gatherAccessInfo add the access token's
 * scheme, expiry, serialised token and authorisation response, serialises both through the
 * injected serializer and frames the result with the crypto agent. gatherAccessInfo cannot fail
 * the persist: every failed step only leaves the access information out.
 */
#include "comm/oauth/state/PersistContextAgent.h"

#include <memory>

#include "comm/oauth/authorizer/IHttpAuthTokenAgentPersist.h"
#include "comm/oauth/state/AuthAccessInfo.h"
#include "comm/oauth/state/AuthStateFrame.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/QDJsonValue.h"

namespace comm::http::auth {

PersistContextAgent::PersistContextAgent(const IAuthStateSerializerPtr& serializer, bool persistAccessToken,
                                         const IPersistCryptoAgentPtr& cryptoAgent,
                                         const IPersistTokenAgentFactoryPtr& tokenAgentFactory,
                                         const IAuthClockPtr& clock)
    : serializer_(serializer),
      persistAccessToken_(persistAccessToken),
      cryptoAgent_(cryptoAgent),
      tokenAgentFactory_(tokenAgentFactory),
      clock_(clock) {}

QDResult PersistContextAgent::persistContext(const IAuthorizationContextPtr& context, QDMemBlock& out) {
    // Without a refresh token nothing can be resumed, so the call returns before anything is
    // written to out.
    if (!context->hasRefreshToken()) {
        return QDResult(QDError::eNotFound, "No authorization state to persist", QD_LOCATION);
    }
    QDString refreshToken;
    QD_RETURN_IF_ERROR(context->getRefreshToken(refreshToken));
    AuthAccessInfo accessInfo;
    // With the flag off, accessInfo stays default-constructed, and the restore tests expect such a
    // block to give a context without a valid token.
    if (persistAccessToken_) {
        gatherAccessInfo(context, accessInfo);
    }
    QDMemBlock state;
    // The serialised state holds the refresh token, so the buffer is marked secure before the
    // serializer writes into it.
    state.setSecure(true);
    QD_RETURN_IF_ERROR(serializer_->serialize(refreshToken, accessInfo, state));
    QD_RETURN_IF_ERROR(AuthStateFrame::write(state, *cryptoAgent_, out));
    return QDError::eNoError;
}

void PersistContextAgent::gatherAccessInfo(const IAuthorizationContextPtr& context,
                                           AuthAccessInfo& accessInfo) {
    IHttpAuthTokenAgentPtr agent;
    // An expired or rejected token fails here: then there is simply nothing to add.
    if (context->getTokenAgent(agent)._isQDResultError()) {
        return;
    }
    // Only agents that also implement IHttpAuthTokenAgentPersist can be stored; any other kind
    // silently leaves the access token out.
    const auto persistable = std::dynamic_pointer_cast<IHttpAuthTokenAgentPersist>(agent);
    if (persistable == nullptr) {
        return;
    }
    const uint64_t expirationTime = context->getExpirationTime();
    IPersistTokenAgentPtr persistAgent;
    QDJsonValue response;
    if (persistable->getPersistTokenAgent(tokenAgentFactory_, persistAgent)._isQDResultError() ||
        persistable->getAuthResponse(response)._isQDResultError()) {
        return;
    }
    QDMemBlock tokenInfo;
    tokenInfo.setSecure(true);
    if (persistAgent->serialize(tokenInfo)._isQDResultError()) {
        return;
    }
    // Strictly greater: an expiry equal to the clock counts as ended. The token goes in only when
    // it is still live, its serialised form is not empty and set succeeds.
    if (expirationTime > clock_->wallMilliseconds() && tokenInfo.getSize() != 0 &&
        !accessInfo
             .set(persistAgent->getScheme(), expirationTime, tokenInfo.getData(), tokenInfo.getSize(),
                  response)
             ._isQDResultError()) {
        return;
    }
    // Reached when the token has ended, serialised to nothing, or set failed, so whatever set may
    // have stored before failing is dropped.
    accessInfo.clear();
}

}  // namespace comm::http::auth
