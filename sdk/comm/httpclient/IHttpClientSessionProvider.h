// Makes client sessions over HTTP sessions and hands out the shared one. A stateless facade made
// for one call; any thread.
#pragma once

#include <memory>

#include "comm/http/IHttpSessionOpaque.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::httpclient {

class CHttpClientSessionProviderRpcBase : public QDObjectId<void> {};

class IHttpClientSessionProvider : public CHttpClientSessionProviderRpcBase {
public:
    // A client session over session; with ownsSession it shuts the session down when it ends.
    virtual QDResult createClientSession(const http::IHttpSessionOpaquePtr& session, bool ownsSession,
                                         IHttpClientSessionPtr& clientSession) = 0;
    // The process-wide shared client session.
    virtual QDResult getSharedClientSession(IHttpClientSessionPtr& clientSession) = 0;
};

using IHttpClientSessionProviderPtr = std::shared_ptr<IHttpClientSessionProvider>;

}  // namespace comm::httpclient
