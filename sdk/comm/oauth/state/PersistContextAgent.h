// Writes an authorizer's context as its persisted, framed state block: the refresh token always,
// the access information only when the configuration asked for it and the token is still live.
// Immutable, held by shared pointer by its authorizer; runs on the thread of the caller of
// getPersistentState, the context guarding itself.
#pragma once

#include "comm/oauth/config/IAuthClock.h"
#include "comm/oauth/state/IAuthStateSerializer.h"
#include "comm/oauth/state/IPersistContextAgent.h"
#include "comm/oauth/state/IPersistCryptoAgent.h"
#include "comm/oauth/state/IPersistTokenAgentFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class AuthAccessInfo;

class PersistContextAgent : public IPersistContextAgent {
public:
    PersistContextAgent(const IAuthStateSerializerPtr& serializer, bool persistAccessToken,
                        const IPersistCryptoAgentPtr& cryptoAgent,
                        const IPersistTokenAgentFactoryPtr& tokenAgentFactory,
                        const IAuthClockPtr& clock = IAuthClock::system());

    // 2008 "No authorization state to persist" without a refresh token; the refresh token read,
    // serialisation, encryption and framing failures passed up. out is secure.
    QDResult persistContext(const IAuthorizationContextPtr& context, QDMemBlock& out) override;

private:
    // The context's live access token, or nothing: what goes wrong here only leaves it out.
    void gatherAccessInfo(const IAuthorizationContextPtr& context, AuthAccessInfo& accessInfo);

    const IAuthStateSerializerPtr serializer_;
    const bool persistAccessToken_;
    const IPersistCryptoAgentPtr cryptoAgent_;
    const IPersistTokenAgentFactoryPtr tokenAgentFactory_;
    const IAuthClockPtr clock_;
};

}  // namespace comm::http::auth
