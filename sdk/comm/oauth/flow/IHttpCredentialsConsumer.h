// Waits for the host's credentials in a password flow. Held by shared pointer by the host's side
// until it answers once; any thread.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class CHttpCredentialsConsumerRpcBase : public QDObjectId<void> {};

class IHttpCredentialsConsumer : public CHttpCredentialsConsumerRpcBase {
public:
    // The credentials to trade for tokens; the implementation keeps the password in secure texts only.
    virtual QDResult acceptCredentials(const QDString& userName, const QDString& password) = 0;
    // The host has no credentials to give.
    virtual QDResult credentialsNotAvailable(const QDResult& failure) = 0;
};

using IHttpCredentialsConsumerPtr = std::shared_ptr<IHttpCredentialsConsumer>;

}  // namespace comm::http::auth
