// Asked by a client request before it follows a redirect. Held by shared pointer by the request;
// called on the session's "Notify" worker.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::httpclient {

class CHttpClientRedirectListenerRpcBase : public QDObjectId<void> {};

class IHttpClientRedirectListener : public CHttpClientRedirectListenerRpcBase {
public:
    // The redirect's status and its location as received: 1001 or 2000 follows it; any other answer
    // makes the redirect response the request's response.
    virtual QDResult shouldFollowRedirect(uint32_t status, const QDString& location) = 0;
};

using IHttpClientRedirectListenerPtr = std::shared_ptr<IHttpClientRedirectListener>;

}  // namespace comm::httpclient
