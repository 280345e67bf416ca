/*
 * The push-stream kind of HttpClientDownloadRequestT supplies how each inner download is made,
 * plus the events only this kind gets: the head, each body piece and the end of the body. The head
 * and pieces go straight to the caller without dropping _inner, so the handle can still cancel
 * while the body streams. Only success ends the download here; refusals and failures are handled
 * by the template. The shim forwards all five events while the request lives.
 */
#include "comm/httpclient/HttpClientPushStreamDownloadRequest.h"

#include <utility>

#include "comm/http/IHttpPushStreamDownloadProvider.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::httpclient {

HttpClientPushStreamDownloadRequest::HttpClientPushStreamDownloadRequest(
    http::IHttpSessionOpaquePtr session, const http::HttpRequest& request,
    http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies, bool followRedirects,
    IHttpClientRedirectListenerPtr redirectListener, http::IHttpPushStreamDownloadListenerPtr listener)
    : HttpClientDownloadRequestT(std::move(session), request, std::move(bodyUpload), timeoutMs, useCookies,
                                 followRedirects, std::move(redirectListener), std::move(listener)) {}

QDResult HttpClientPushStreamDownloadRequest::createInnerRequest() {
    // Runs under the request's mutex unless cancelled; the provider fills _inner through inner.
    return createInner([this](http::IHttpPushStreamDownloadPtr& inner) -> QDResult {
        http::IHttpPushStreamDownloadProviderPtr provider;
        QD_RETURN_IF_ERROR(
            _providerFactory->createPushStreamDownloadProvider(_session, _addressSet, provider));
        // The shim holds the raw face for calls and a weak pointer, so a download outliving its
        // request gets 2035.
        const auto shim = std::make_shared<HttpPushStreamDownloadListenerShim>(this, weak_from_this());
        QD_RETURN_IF_ERROR(
            provider->createPushStreamDownload(_request, _bodyUpload, _timeoutMs, _useCookies, shim, inner));
        return QDError::eNoError;
    });
}

// The head is passed on untested for a redirect, and the caller's answer is dropped, so the
// download always goes on.
QDResult HttpClientPushStreamDownloadRequest::onResponseHeaders(const http::HttpResponse& response) {
    static_cast<void>(_listener->onResponseHeaders(response));
    return QDError::eNoError;
}

// _inner is kept here, as more pieces or the end are still to come.
QDResult HttpClientPushStreamDownloadRequest::onBodyChunk(const QDMemBlock& chunk) {
    // The caller's answer is the download's: a failure stops it.
    return _listener->onBodyChunk(chunk);
}

QDResult HttpClientPushStreamDownloadRequest::onDownloadSuccess() {
    // finish drops _inner before the caller hears the end; always eNoError.
    return finish(
        [](http::IHttpPushStreamDownloadListener& listener) { return listener.onDownloadSuccess(); });
}

HttpClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::HttpPushStreamDownloadListenerShim(
    http::IHttpPushStreamDownloadListener* face, std::weak_ptr<HttpClientPushStreamDownloadRequest> request)
    : forwarder_(face, std::move(request)) {}

QDResult HttpClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::onResponseHeaders(
    const http::HttpResponse& response) {
    // Each forward returns the request's answer, or 2035 without text once the request is gone.
    return forwarder_.forward(
        [&](http::IHttpPushStreamDownloadListener& face) { return face.onResponseHeaders(response); });
}

QDResult HttpClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::onDownloadRefused(
    const http::HttpResponse& response, const QDMemBlock& body) {
    // Lands in the template's onDownloadRefused, where a redirect may start a new inner download.
    return forwarder_.forward(
        [&](http::IHttpPushStreamDownloadListener& face) { return face.onDownloadRefused(response, body); });
}

QDResult HttpClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::onBodyChunk(
    const QDMemBlock& chunk) {
    // The caller's answer to a piece travels back through here to the inner download.
    return forwarder_.forward(
        [&](http::IHttpPushStreamDownloadListener& face) { return face.onBodyChunk(chunk); });
}

QDResult HttpClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::onDownloadSuccess() {
    return forwarder_.forward(
        [](http::IHttpPushStreamDownloadListener& face) { return face.onDownloadSuccess(); });
}

QDResult HttpClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::handleFailure(
    const QDResult& failure) {
    return forwarder_.forward(
        [&](http::IHttpPushStreamDownloadListener& face) { return face.handleFailure(failure); });
}

}  // namespace comm::httpclient
