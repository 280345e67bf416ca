// Makes push-stream downloads from the servers it was created for, on the server agent it reserved
// in its session. Held by shared pointer by its caller; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {

class HttpRequest;

class CHttpPushStreamDownloadProviderRpcBase : public QDObjectId<void> {};

class IHttpPushStreamDownloadProvider : public CHttpPushStreamDownloadProviderRpcBase {
public:
    // Validates the request, queues it on the server agent and hands out its handle; the head, the
    // body and the outcome reach the listener later. The body may be empty.
    virtual QDResult createPushStreamDownload(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                              uint32_t timeoutMs, bool useCookies,
                                              const IHttpPushStreamDownloadListenerPtr& listener,
                                              IHttpPushStreamDownloadPtr& download) = 0;
};

using IHttpPushStreamDownloadProviderPtr = std::shared_ptr<IHttpPushStreamDownloadProvider>;

}  // namespace comm::http
