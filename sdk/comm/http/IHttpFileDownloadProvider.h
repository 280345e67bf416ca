// Makes file downloads from the servers it was created for, on the server agent it reserved in its
// session. Held by shared pointer by its caller; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpFileDownload.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {

class HttpRequest;

class CHttpFileDownloadProviderRpcBase : public QDObjectId<void> {};

class IHttpFileDownloadProvider : public CHttpFileDownloadProviderRpcBase {
public:
    // Validates the request, queues it on the server agent and hands out its handle; the body is
    // written to path and the outcome reaches the listener later. The body may be empty.
    virtual QDResult createFileDownload(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                        uint32_t timeoutMs, bool useCookies, const QDString& path,
                                        const IHttpFileDownloadListenerPtr& listener,
                                        IHttpFileDownloadPtr& download) = 0;
};

using IHttpFileDownloadProviderPtr = std::shared_ptr<IHttpFileDownloadProvider>;

}  // namespace comm::http
