/*
 * Binds the shared authorised-request base to an inner client exchange. createInnerRequest hands
 * the inner session a shim that forwards the exchange's events back here. Each final event must
 * pass takeFinalEvent before the caller's listener is told, so a late or repeated outcome is
 * dropped.
 */
#include "comm/http/auth/HttpAuthClientExchangeRequest.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

HttpAuthClientExchangeRequest::HttpAuthClientExchangeRequest(
    IHttpAuthorizerPtr authorizer, httpclient::IHttpClientSessionPtr innerSession, const HttpRequest& request,
    IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies, bool followRedirects,
    httpclient::IHttpClientRedirectListenerPtr redirectListener, IHttpExchangeListenerPtr listener)
    : HttpAuthClientRequestBase(std::move(authorizer), std::move(innerSession), request,
                                std::move(bodyUpload), timeoutMs, useCookies, followRedirects,
                                std::move(redirectListener)),
      _listener(std::move(listener)) {}

// A token could not be had: the caller hears the failure unless the request was cancelled, and no
// error is returned either way.
QDResult HttpAuthClientExchangeRequest::tokenFailure(const QDResult& failure) {
    failUnlessCancelled(*_listener, failure);
    return QDError::eNoError;
}

void HttpAuthClientExchangeRequest::createInnerRequest() {
    sendUnlessCancelled(*_listener, [this] {
        // The shim keeps a weak pointer, so events that arrive after this request is gone do not
        // reach it; the new handle lands in _inner.
        const auto shim = std::make_shared<HttpExchangeListenerShim>(this, weak_from_this());
        return _innerSession->createExchangeRequest(_workingRequest, _bodyUpload, _timeoutMs, _useCookies,
                                                    _followRedirects, _redirectListener, shim, _inner);
    });
}

void HttpAuthClientExchangeRequest::cancelInner() {
    cancelHandle(_inner);
}

std::shared_ptr<HttpAuthClientRequestBase> HttpAuthClientExchangeRequest::getSelf() {
    // Empty once no shared pointer owns this request.
    return weak_from_this().lock();
}

QDResult HttpAuthClientExchangeRequest::cancel() {
    cancelRequest();
    return QDError::eNoError;
}

QDResult HttpAuthClientExchangeRequest::onExchangeSuccess(const HttpResponse& response,
                                                          const QDMemBlock& body) {
    // Only the first final event goes on. decide judges the answer and, when it is the last,
    // reports it through the lambda.
    if (takeFinalEvent(_inner)) {
        decide(response, body, *_listener,
               [&](IHttpExchangeListener& listener) { return listener.onExchangeSuccess(response, body); });
    }
    return QDError::eNoError;
}

QDResult HttpAuthClientExchangeRequest::handleFailure(const QDResult& failure) {
    // A failure after cancellation, or after another final event, is dropped.
    if (takeFinalEvent(_inner)) {
        failUnlessCancelled(*_listener, failure);
    }
    return QDError::eNoError;
}

HttpAuthClientExchangeRequest::HttpExchangeListenerShim::HttpExchangeListenerShim(
    IHttpExchangeListener* face, std::weak_ptr<HttpAuthClientExchangeRequest> request)
    : forwarder_(face, std::move(request)) {}

QDResult HttpAuthClientExchangeRequest::HttpExchangeListenerShim::onExchangeSuccess(
    const HttpResponse& response, const QDMemBlock& body) {
    return forwarder_.forward(
        [&](IHttpExchangeListener& face) { return face.onExchangeSuccess(response, body); });
}

QDResult HttpAuthClientExchangeRequest::HttpExchangeListenerShim::handleFailure(const QDResult& failure) {
    return forwarder_.forward([&](IHttpExchangeListener& face) { return face.handleFailure(failure); });
}

}  // namespace comm::http::auth
