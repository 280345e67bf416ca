/*
 * Joins an authorised request to an inner client download that writes the body to a file. Each
 * send makes a new inner download with a fresh shim as listener, and the shim hands events back
 * while the request exists. A finished download goes straight to the caller once finish has
 * released the token state. A refused answer is handed to judgeRefusal, so a rejected token can
 * lead to a renewed token and a resend instead of a report.
 */
#include "comm/oauth/session/HttpAuthClientFileDownloadRequest.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

HttpAuthClientFileDownloadRequest::HttpAuthClientFileDownloadRequest(
    IHttpAuthorizerPtr authorizer, httpclient::IHttpClientSessionPtr innerSession, const HttpRequest& request,
    IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies, bool followRedirects,
    const QDString& filePath, httpclient::IHttpClientRedirectListenerPtr redirectListener,
    IHttpFileDownloadListenerPtr listener)
    : HttpAuthClientRequestKind(std::move(authorizer), std::move(innerSession), request,
                                std::move(bodyUpload), timeoutMs, useCookies, followRedirects,
                                std::move(redirectListener), std::move(listener)),
      _filePath(filePath) {}

void HttpAuthClientFileDownloadRequest::createInnerRequest() {
    sendUnlessCancelled(*_listener, [this] {
        // Made per send and holding the request only weakly; the inner download owns it.
        const auto shim = std::make_shared<HttpFileDownloadListenerShim>(this, weak_from_this());
        return _innerSession->createFileDownloadRequest(_workingRequest, _bodyUpload, _timeoutMs, _useCookies,
                                                        _followRedirects, _filePath, _redirectListener, shim,
                                                        _inner);
    });
}

QDResult HttpAuthClientFileDownloadRequest::onDownloadSuccess(const HttpResponse& response) {
    // A success is the final event: _inner is emptied in any case, and after a cancel nothing
    // reaches the caller.
    if (takeFinalEvent(_inner)) {
        // finish runs first, so the token agent and the request carrying its header are already
        // released when the caller reacts.
        finish();
        // The caller's answer is ignored because the download has already ended.
        static_cast<void>(_listener->onDownloadSuccess(response));
    }
    return QDError::eNoError;
}

QDResult HttpAuthClientFileDownloadRequest::onDownloadRefused(const HttpResponse& response,
                                                              const QDMemBlock& body) {
    // The refused answer and its body are judged here instead of being passed on; judgeRefusal
    // decides whether the caller hears it.
    judgeRefusal(response, body);
    return QDError::eNoError;
}

HttpAuthClientFileDownloadRequest::HttpFileDownloadListenerShim::HttpFileDownloadListenerShim(
    IHttpFileDownloadListener* face, std::weak_ptr<HttpAuthClientFileDownloadRequest> request)
    : forwarder_(face, std::move(request)) {}

QDResult HttpAuthClientFileDownloadRequest::HttpFileDownloadListenerShim::onDownloadSuccess(
    const HttpResponse& response) {
    return forwarder_.forward(
        [&](IHttpFileDownloadListener& face) { return face.onDownloadSuccess(response); });
}

QDResult HttpAuthClientFileDownloadRequest::HttpFileDownloadListenerShim::onDownloadRefused(
    const HttpResponse& response, const QDMemBlock& body) {
    return forwarder_.forward(
        [&](IHttpFileDownloadListener& face) { return face.onDownloadRefused(response, body); });
}

QDResult HttpAuthClientFileDownloadRequest::HttpFileDownloadListenerShim::handleFailure(
    const QDResult& failure) {
    return forwarder_.forward([&](IHttpFileDownloadListener& face) { return face.handleFailure(failure); });
}

}  // namespace comm::http::auth
