// What every token agent of this system offers beyond the public token agent: its token response,
// its rejection listener, its persistable form and its access token. Held by shared pointer like
// the public agent; any thread.
#pragma once

#include <memory>

#include "comm/oauth/authorizer/IHttpAuthTokenAgent.h"
#include "comm/oauth/authorizer/ITokenAgentListener.h"
#include "comm/oauth/state/IPersistTokenAgent.h"
#include "comm/oauth/state/IPersistTokenAgentFactory.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDJsonValue;

namespace comm::http::auth {

class IHttpAuthTokenAgentPersist : public IHttpAuthTokenAgent {
public:
    // The token response the agent was made from.
    virtual QDResult getAuthResponse(QDJsonValue& response) = 0;
    // Replaces the listener (held weakly) that hears of a rejected token.
    virtual QDResult setTokenAgentListener(const std::weak_ptr<ITokenAgentListener>& listener) = 0;
    // The agent's persistable form, made by factory; persistAgent is assigned only on success.
    virtual QDResult getPersistTokenAgent(const IPersistTokenAgentFactoryPtr& factory,
                                          IPersistTokenAgentPtr& persistAgent) = 0;
    // A copy of the access token, secure.
    virtual QDString getAccessToken() = 0;
};

using IHttpAuthTokenAgentPersistPtr = std::shared_ptr<IHttpAuthTokenAgentPersist>;

}  // namespace comm::http::auth
