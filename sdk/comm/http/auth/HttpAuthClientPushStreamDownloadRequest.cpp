/*
 * Binds the authorised-request base to an inner push-stream download, whose session reports
 * through a shim holding a weak pointer. The head and each body piece go straight to the caller
 * while not cancelled. The final events (a refusal, success or failure) pass takeFinalEvent, so
 * only the first is acted on. A refusal is judged by decide first, and success settles the request
 * with finish before the caller hears it.
 */
#include "comm/http/auth/HttpAuthClientPushStreamDownloadRequest.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

HttpAuthClientPushStreamDownloadRequest::HttpAuthClientPushStreamDownloadRequest(
    IHttpAuthorizerPtr authorizer, httpclient::IHttpClientSessionPtr innerSession, const HttpRequest& request,
    IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies, bool followRedirects,
    httpclient::IHttpClientRedirectListenerPtr redirectListener, IHttpPushStreamDownloadListenerPtr listener)
    : HttpAuthClientRequestBase(std::move(authorizer), std::move(innerSession), request,
                                std::move(bodyUpload), timeoutMs, useCookies, followRedirects,
                                std::move(redirectListener)),
      _listener(std::move(listener)) {}

QDResult HttpAuthClientPushStreamDownloadRequest::tokenFailure(const QDResult& failure) {
    // As in the exchange, the caller hears a token failure unless the request was cancelled.
    failUnlessCancelled(*_listener, failure);
    return QDError::eNoError;
}

void HttpAuthClientPushStreamDownloadRequest::createInnerRequest() {
    sendUnlessCancelled(*_listener, [this] {
        // The shim's raw pointer is this request and its weak pointer is the check that the
        // request still lives; the session fills _inner.
        const auto shim = std::make_shared<HttpPushStreamDownloadListenerShim>(this, weak_from_this());
        return _innerSession->createPushStreamDownloadRequest(_workingRequest, _bodyUpload, _timeoutMs,
                                                              _useCookies, _followRedirects,
                                                              _redirectListener, shim, _inner);
    });
}

void HttpAuthClientPushStreamDownloadRequest::cancelInner() {
    cancelHandle(_inner);
}

std::shared_ptr<HttpAuthClientRequestBase> HttpAuthClientPushStreamDownloadRequest::getSelf() {
    return weak_from_this().lock();
}

QDResult HttpAuthClientPushStreamDownloadRequest::cancel() {
    cancelRequest();
    return QDError::eNoError;
}

// Not a final event, so takeFinalEvent is not used. The caller's result is ignored, and a
// cancelled request stays silent.
QDResult HttpAuthClientPushStreamDownloadRequest::onResponseHeaders(const HttpResponse& response) {
    if (!isCancelled()) {
        static_cast<void>(_listener->onResponseHeaders(response));
    }
    return QDError::eNoError;
}

QDResult HttpAuthClientPushStreamDownloadRequest::onDownloadRefused(const HttpResponse& response,
                                                                    const QDMemBlock& body) {
    // A refusal may be the answer that leads to a renewed token; decide chooses whether the caller
    // hears it through the lambda.
    if (takeFinalEvent(_inner)) {
        decide(response, body, *_listener, [&](IHttpPushStreamDownloadListener& listener) {
            return listener.onDownloadRefused(response, body);
        });
    }
    return QDError::eNoError;
}

QDResult HttpAuthClientPushStreamDownloadRequest::onBodyChunk(const QDMemBlock& chunk) {
    // Each piece goes on as it arrives; one that comes after cancel is dropped.
    if (!isCancelled()) {
        static_cast<void>(_listener->onBodyChunk(chunk));
    }
    return QDError::eNoError;
}

QDResult HttpAuthClientPushStreamDownloadRequest::onDownloadSuccess() {
    if (takeFinalEvent(_inner)) {
        // finish runs before the caller hears success, and only for the first final event.
        finish();
        static_cast<void>(_listener->onDownloadSuccess());
    }
    return QDError::eNoError;
}

QDResult HttpAuthClientPushStreamDownloadRequest::handleFailure(const QDResult& failure) {
    // Only the first final event reaches the caller, and not after cancellation.
    if (takeFinalEvent(_inner)) {
        failUnlessCancelled(*_listener, failure);
    }
    return QDError::eNoError;
}

HttpAuthClientPushStreamDownloadRequest::HttpPushStreamDownloadListenerShim::
    HttpPushStreamDownloadListenerShim(IHttpPushStreamDownloadListener* face,
                                       std::weak_ptr<HttpAuthClientPushStreamDownloadRequest> request)
    : forwarder_(face, std::move(request)) {}

// Each shim method forwards one event to the request through forwarder_, which reports its own
// result instead once the request has gone.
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
