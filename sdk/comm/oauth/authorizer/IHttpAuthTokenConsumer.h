// Waits for a token from an authorizer. Held by shared pointer by the authorizer until it has
// heard exactly one of the two answers; called on the requesting thread when a valid token is at
// hand, otherwise on the thread that delivers the token request's outcome. The authorizer ignores
// what it answers.
#pragma once

#include <memory>

#include "comm/oauth/authorizer/IHttpAuthTokenAgent.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class CHttpAuthTokenConsumerRpcBase : public QDObjectId<void> {};

class IHttpAuthTokenConsumer : public CHttpAuthTokenConsumerRpcBase {
public:
    // The agent of a valid token.
    virtual QDResult acceptToken(const IHttpAuthTokenAgentPtr& agent) = 0;
    // No token could be had.
    virtual QDResult tokenFailure(const QDResult& failure) = 0;
};

using IHttpAuthTokenConsumerPtr = std::shared_ptr<IHttpAuthTokenConsumer>;

}  // namespace comm::http::auth
