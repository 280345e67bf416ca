/*
 * Admits a push-stream download request, then queues a new HttpsPushStreamDownloadRequest for it,
 * built from the admission's upload, cookie jar, clock, body limit and body-chunk gate.
 */
#include "comm/http/HttpsPushStreamDownloadProvider.h"

#include <memory>

#include "comm/http/HttpsPushStreamDownload.h"
#include "comm/http/HttpsPushStreamDownloadRequest.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

QDResult HttpsPushStreamDownloadProvider::createPushStreamDownload(
    const HttpRequest& request, const IHttpBodyUploadPtr& body, uint32_t timeoutMs, bool useCookies,
    const IHttpPushStreamDownloadListenerPtr& listener, IHttpPushStreamDownloadPtr& download) {
    Admission admission;
    // A refused admission returns before the listener is checked, so such a request is neither
    // queued nor reported.
    QD_RETURN_IF_ERROR(admit(request, body, useCookies, admission));
    // The notify tasks would call it.
    QD_CHECK_PARAMETER(listener != nullptr);
    // The listener is passed twice: first as the one told when the request cannot be made, then as
    // the request's own listener.
    return queueDownload<HttpsPushStreamDownloadRequest, HttpsPushStreamDownload>(
        listener, download, request, admission.upload, timeoutMs, admission.jar, listener, admission.clock,
        admission.bodyLimitBytes, admission.bodyChunkCalls);
}

}  // namespace comm::http
