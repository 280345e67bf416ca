// The host's source of user name and password for the resource-owner-password grant. Held by
// shared pointer by the password flow factory; called on the thread that runs the flow.
#pragma once

#include <memory>

#include "comm/oauth/flow/IHttpCredentialsConsumer.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class CHttpCredentialsSourceRpcBase : public QDObjectId<void> {};

class IHttpCredentialsSource : public CHttpCredentialsSourceRpcBase {
public:
    // Asks for credentials for scope; the answer goes to consumer, at once or later.
    virtual QDResult requestCredentials(const QDString& scope,
                                        const IHttpCredentialsConsumerPtr& consumer) = 0;
};

using IHttpCredentialsSourcePtr = std::shared_ptr<IHttpCredentialsSource>;

}  // namespace comm::http::auth
