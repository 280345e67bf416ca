// The provider of push-stream downloads from one server address set of one session: validates each
// request, makes its HttpsPushStreamDownloadRequest and queues it on the reserved server agent's
// download queue. Made by HttpsIoProviderFactory; held by shared pointer by its caller. Any thread.
#pragma once

#include <cstdint>

#include "comm/http/HttpsProviderBase.h"
#include "comm/http/IHttpPushStreamDownloadProvider.h"

namespace comm::http {

class HttpsPushStreamDownloadProvider : public HttpsProviderBase, public IHttpPushStreamDownloadProvider {
public:
    // 2000 with the handle once the request is queued; the head, the body and the outcome then reach
    // listener (which must not be empty). A request that fails the checks (2005, or 2035 on a session
    // that never started) is neither queued nor reported. When the request object cannot be made the
    // listener hears 2004 "Failed to create HTTP request" at once, no handle is given and the call
    // answers 2000. useCookies takes and stores the session's cookies.
    QDResult createPushStreamDownload(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                      uint32_t timeoutMs, bool useCookies,
                                      const IHttpPushStreamDownloadListenerPtr& listener,
                                      IHttpPushStreamDownloadPtr& download) override;
};

}  // namespace comm::http
