// The host's browser as the OAuth layer sees it: shows an authorization address and reports each
// navigation to the consumer. Held by shared pointer by the code-grant source adapter; called on
// the thread that runs the code-grant flow.
#pragma once

#include <memory>

#include "comm/oauth/flow/IHttpCodeGrantConsumer.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class CHttpCodeGrantSourceRpcBase : public QDObjectId<void> {};

class IHttpCodeGrantSource : public CHttpCodeGrantSourceRpcBase {
public:
    // Shows authorizationAddress; every later navigation goes to consumer.
    virtual QDResult requestAuthorizationCode(const QDString& authorizationAddress,
                                              const IHttpCodeGrantConsumerPtr& consumer) = 0;
};

using IHttpCodeGrantSourcePtr = std::shared_ptr<IHttpCodeGrantSource>;

}  // namespace comm::http::auth
