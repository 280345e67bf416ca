// The provider of file downloads from one server address set of one session: validates each
// request, makes its HttpsFileDownloadRequest and queues it on the reserved server agent's download
// queue. Made by HttpsIoProviderFactory; held by shared pointer by its caller. Any thread.
#pragma once

#include <cstdint>

#include "comm/http/HttpsProviderBase.h"
#include "comm/http/IHttpFileDownloadProvider.h"

namespace comm::http {

class HttpsFileDownloadProvider : public HttpsProviderBase, public IHttpFileDownloadProvider {
public:
    // As HttpsPushStreamDownloadProvider::createPushStreamDownload, with the body written to path.
    QDResult createFileDownload(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                uint32_t timeoutMs, bool useCookies, const QDString& path,
                                const IHttpFileDownloadListenerPtr& listener,
                                IHttpFileDownloadPtr& download) override;
};

}  // namespace comm::http
