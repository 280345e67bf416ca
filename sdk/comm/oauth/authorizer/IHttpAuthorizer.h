// One OAuth client configuration with its current authorisation state: hands out token agents,
// persists and revokes its state and tells listeners of new tokens. Held by shared pointer by the
// SDK interface and by the authorised client sessions over it; any thread.
#pragma once

#include <memory>

#include "comm/oauth/authorizer/IHttpAuthTokenConsumer.h"
#include "comm/oauth/authorizer/IHttpAuthUpdateListener.h"
#include "comm/oauth/flow/IHttpAuthRevokeHandler.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class CHttpAuthorizerRpcBase : public QDObjectId<void> {};

class IHttpAuthorizer : public CHttpAuthorizerRpcBase {
public:
    // The consumer receives a token agent or a failure, at once or later.
    virtual QDResult requestToken(const IHttpAuthTokenConsumerPtr& consumer) = 0;
    // The persisted authorisation state, as the whole framed block.
    virtual QDResult getPersistentState(QDMemBlock& state) = 0;
    // Revokes the current token; the handler learns the outcome.
    virtual QDResult revoke(const IHttpAuthRevokeHandlerPtr& handler) = 0;
    // The listener hears of every token response taken over from now on.
    virtual QDResult addUpdateListener(const IHttpAuthUpdateListenerPtr& listener) = 0;
    // Forgets the listener, found by its address.
    virtual QDResult removeUpdateListener(const IHttpAuthUpdateListenerPtr& listener) = 0;
};

using IHttpAuthorizerPtr = std::shared_ptr<IHttpAuthorizer>;

}  // namespace comm::http::auth
