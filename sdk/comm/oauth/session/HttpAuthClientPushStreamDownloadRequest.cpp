/*
 * Joins an authorised request to an inner push-stream download, whose head, body pieces and end
 * arrive as separate events. Each send makes a new inner download and a fresh shim, which forwards
 * events back while the request exists. The head and the pieces are passed on unless the request
 * was cancelled. The end goes through takeFinalEvent, which also drops the inner handle. A refused
 * answer is judged first, so a rejected token can lead to a resend instead of a report.
 */
#include "comm/oauth/session/HttpAuthClientPushStreamDownloadRequest.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

void HttpAuthClientPushStreamDownloadRequest::createInnerRequest() {
    sendUnlessCancelled(*_listener, [this] {
        const auto shim = std::make_shared<HttpPushStreamDownloadListenerShim>(this, weak_from_this());
        return _innerSession->createPushStreamDownloadRequest(_workingRequest, _bodyUpload, _timeoutMs,
                                                              _useCookies, _followRedirects,
                                                              _redirectListener, shim, _inner);
    });
}

QDResult HttpAuthClientPushStreamDownloadRequest::onResponseHeaders(const HttpResponse& response) {
    // The head is not a final event, so only the cancel flag is tested and _inner stays set; the
    // caller's answer is ignored.
    if (!isCancelled()) {
        static_cast<void>(_listener->onResponseHeaders(response));
    }
    return QDError::eNoError;
}

QDResult HttpAuthClientPushStreamDownloadRequest::onDownloadRefused(const HttpResponse& response,
                                                                    const QDMemBlock& body) {
    judgeRefusal(response, body);
    return QDError::eNoError;
}

QDResult HttpAuthClientPushStreamDownloadRequest::onBodyChunk(const QDMemBlock& chunk) {
    // After a cancel, pieces are swallowed with success, since cancelRequest has already asked the
    // inner download to stop.
    if (isCancelled()) {
        return QDError::eNoError;
    }
    // The caller's answer is the download's: a failure stops it.
    return _listener->onBodyChunk(chunk);
}

QDResult HttpAuthClientPushStreamDownloadRequest::onDownloadSuccess() {
    // The end of the body is the final event: _inner is emptied, and after a cancel the caller
    // hears nothing.
    if (takeFinalEvent(_inner)) {
        // The token agent and the sent request are released before the caller hears the end.
        finish();
        static_cast<void>(_listener->onDownloadSuccess());
    }
    return QDError::eNoError;
}

HttpAuthClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::
    HttpPushStreamDownloadListenerShim(IHttpPushStreamDownloadListener* face,
                                       std::weak_ptr<HttpAuthClientPushStreamDownloadRequest> request)
    : forwarder_(face, std::move(request)) {}

QDResult HttpAuthClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::onResponseHeaders(
    const HttpResponse& response) {
    return forwarder_.forward(
        [&](IHttpPushStreamDownloadListener& face) { return face.onResponseHeaders(response); });
}

QDResult HttpAuthClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::onDownloadRefused(
    const HttpResponse& response, const QDMemBlock& body) {
    return forwarder_.forward(
        [&](IHttpPushStreamDownloadListener& face) { return face.onDownloadRefused(response, body); });
}

QDResult HttpAuthClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::onBodyChunk(
    const QDMemBlock& chunk) {
    // The forwarder returns the request's answer to the inner download, so a failure from the
    // caller's onBodyChunk reaches it and stops the download.
    return forwarder_.forward([&](IHttpPushStreamDownloadListener& face) { return face.onBodyChunk(chunk); });
}

QDResult HttpAuthClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::onDownloadSuccess() {
    return forwarder_.forward([](IHttpPushStreamDownloadListener& face) { return face.onDownloadSuccess(); });
}

QDResult HttpAuthClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::handleFailure(
    const QDResult& failure) {
    return forwarder_.forward(
        [&](IHttpPushStreamDownloadListener& face) { return face.handleFailure(failure); });
}

}  // namespace comm::http::auth
