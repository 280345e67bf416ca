/*
 * Joins an authorised request to an inner client exchange whose answer arrives with its whole
 * body. Each send makes a new inner exchange with a fresh shim as its listener, and the shim
 * passes events back only while the request still exists. Each final answer goes through decide
 * before the caller's listener hears it, so a rejected token can lead to a resend instead of a
 * report.
 */
#include "comm/oauth/session/HttpAuthClientExchangeRequest.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

void HttpAuthClientExchangeRequest::createInnerRequest() {
    sendUnlessCancelled(*_listener, [this] {
        // One shim per send; it reaches this request only through a weak pointer, so the inner
        // exchange does not keep the request alive.
        const auto shim = std::make_shared<HttpExchangeListenerShim>(this, weak_from_this());
        return _innerSession->createExchangeRequest(_workingRequest, _bodyUpload, _timeoutMs, _useCookies,
                                                    _followRedirects, _redirectListener, shim, _inner);
    });
}

QDResult HttpAuthClientExchangeRequest::onExchangeSuccess(const HttpResponse& response,
                                                          const QDMemBlock& body) {
    // takeFinalEvent empties _inner either way and returns false after a cancel, so a cancelled
    // request reports nothing.
    if (takeFinalEvent(_inner)) {
        decide(response, body, *_listener,
               [&](IHttpExchangeListener& listener) { return listener.onExchangeSuccess(response, body); });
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
