/*
 * Creates a file download: admit checks the request, body and cookie choice and fills an
 * Admission, then queueDownload builds an HttpsFileDownloadRequest and its HttpsFileDownload
 * handle, which is returned through download.
 */
#include "comm/http/HttpsFileDownloadProvider.h"

#include <memory>

#include "comm/http/HttpsFileDownload.h"
#include "comm/http/HttpsFileDownloadRequest.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

QDResult HttpsFileDownloadProvider::createFileDownload(const HttpRequest& request,
                                                       const IHttpBodyUploadPtr& body, uint32_t timeoutMs,
                                                       bool useCookies, const QDString& path,
                                                       const IHttpFileDownloadListenerPtr& listener,
                                                       IHttpFileDownloadPtr& download) {
    Admission admission;
    // An admission error returns before the listener is checked, so the caller sees that error
    // first.
    QD_RETURN_IF_ERROR(admit(request, body, useCookies, admission));
    // The notify tasks would call it.
    QD_CHECK_PARAMETER(listener != nullptr);
    // The arguments after download follow the order of the HttpsFileDownloadRequest constructor's
    // parameters.
    return queueDownload<HttpsFileDownloadRequest, HttpsFileDownload>(
        listener, download, request, admission.upload, timeoutMs, admission.jar, path, listener,
        admission.clock, admission.bodyLimitBytes);
}

}  // namespace comm::http
