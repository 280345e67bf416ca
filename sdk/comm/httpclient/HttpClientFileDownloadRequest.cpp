/*
 * The file-download kind of HttpClientDownloadRequestT adds two things: how each inner download is
 * made and how success is reported. Refusals and failures are handled by the template. Every inner
 * download, the first and each one made for a followed redirect, is given the same _filePath. Its
 * shim forwards all three events to this request while the request is alive. A successful download
 * ends the request whatever its status, so no redirect is tried for it.
 */
#include "comm/httpclient/HttpClientFileDownloadRequest.h"

#include <utility>

#include "comm/http/IHttpFileDownloadProvider.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::httpclient {

HttpClientFileDownloadRequest::HttpClientFileDownloadRequest(http::IHttpSessionOpaquePtr session,
                                                             const http::HttpRequest& request,
                                                             http::IHttpBodyUploadPtr bodyUpload,
                                                             uint32_t timeoutMs, bool useCookies,
                                                             bool followRedirects, const QDString& filePath,
                                                             IHttpClientRedirectListenerPtr redirectListener,
                                                             http::IHttpFileDownloadListenerPtr listener)
    : HttpClientDownloadRequestT(std::move(session), request, std::move(bodyUpload), timeoutMs, useCookies,
                                 followRedirects, std::move(redirectListener), std::move(listener)),
      _filePath(filePath) {}

QDResult HttpClientFileDownloadRequest::createInnerRequest() {
    // createInner runs this under the request's mutex unless cancelled, passing a reference to
    // _inner as inner for the provider to fill.
    return createInner([this](http::IHttpFileDownloadPtr& inner) -> QDResult {
        http::IHttpFileDownloadProviderPtr provider;
        QD_RETURN_IF_ERROR(_providerFactory->createFileDownloadProvider(_session, _addressSet, provider));
        // Holding only a weak pointer, the shim does not keep the request alive; once the request
        // has gone it answers 2035.
        const auto shim = std::make_shared<HttpFileDownloadListenerShim>(this, weak_from_this());
        // _filePath goes to every inner download, so a download after a redirect writes to the
        // same file as the first one.
        QD_RETURN_IF_ERROR(provider->createFileDownload(_request, _bodyUpload, _timeoutMs, _useCookies,
                                                        _filePath, shim, inner));
        return QDError::eNoError;
    });
}

QDResult HttpClientFileDownloadRequest::onDownloadSuccess(const http::HttpResponse& response) {
    // finish drops _inner, then reports to the caller, ignoring the caller's answer; always
    // eNoError, and the status, even a redirect code, is passed on untested.
    return finish(
        [&](http::IHttpFileDownloadListener& listener) { return listener.onDownloadSuccess(response); });
}

HttpClientFileDownloadRequest::HttpFileDownloadListenerShim::HttpFileDownloadListenerShim(
    http::IHttpFileDownloadListener* face, std::weak_ptr<HttpClientFileDownloadRequest> request)
    : forwarder_(face, std::move(request)) {}

QDResult HttpClientFileDownloadRequest::HttpFileDownloadListenerShim::onDownloadSuccess(
    const http::HttpResponse& response) {
    // Each forward returns the request's answer, or 2035 without text once the request is gone.
    return forwarder_.forward(
        [&](http::IHttpFileDownloadListener& face) { return face.onDownloadSuccess(response); });
}

QDResult HttpClientFileDownloadRequest::HttpFileDownloadListenerShim::onDownloadRefused(
    const http::HttpResponse& response, const QDMemBlock& body) {
    // Reaches the template's onDownloadRefused, the only path that tests an answer for a redirect.
    return forwarder_.forward(
        [&](http::IHttpFileDownloadListener& face) { return face.onDownloadRefused(response, body); });
}

QDResult HttpClientFileDownloadRequest::HttpFileDownloadListenerShim::handleFailure(const QDResult& failure) {
    return forwarder_.forward(
        [&](http::IHttpFileDownloadListener& face) { return face.handleFailure(failure); });
}

}  // namespace comm::httpclient
