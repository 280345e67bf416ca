/*
 * Implements the client request whose answer arrives with its whole body in memory.
 * createInnerRequest asks the provider factory for an exchange provider for the session and
 * address set, then for an exchange whose listener is a shim. The shim hands each event back to
 * this request's onExchangeSuccess or handleFailure. Both drop _inner before anything else, then
 * follow a redirect through decide or report to the caller. cancel and createInnerRequest both
 * work on _inner through the base class, which holds _mutex around it.
 */
#include "comm/httpclient/HttpClientExchangeRequest.h"

#include <utility>

#include "comm/http/IHttpExchangeProvider.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::httpclient {

HttpClientExchangeRequest::HttpClientExchangeRequest(http::IHttpSessionOpaquePtr session,
                                                     const http::HttpRequest& request,
                                                     http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs,
                                                     bool useCookies, bool followRedirects,
                                                     IHttpClientRedirectListenerPtr redirectListener,
                                                     http::IHttpExchangeListenerPtr listener)
    : HttpClientRequestBase(std::move(session), request, std::move(bodyUpload), timeoutMs, useCookies,
                            followRedirects, std::move(redirectListener)),
      _listener(std::move(listener)) {}

QDResult HttpClientExchangeRequest::onUriParseFailure(const QDResult& failure) {
    // A cancelled request reports nothing to the caller, yet still answers eNoError.
    if (!isCancelled()) {
        static_cast<void>(_listener->handleFailure(failure));
    }
    return QDError::eNoError;
}

QDResult HttpClientExchangeRequest::createInnerRequest() {
    // createUnlessCancelled runs the lambda under the request's mutex and passes up the first
    // failing step's result, as QD_RETURN_IF_ERROR returns early.
    return createUnlessCancelled([this]() -> QDResult {
        http::IHttpExchangeProviderPtr provider;
        QD_RETURN_IF_ERROR(_providerFactory->createExchangeProvider(_session, _addressSet, provider));
        // The shim gets the raw face for calls and a weak pointer for lifetime, so an exchange
        // outliving this request gets 2035 instead of reaching a destroyed object; weak_from_this
        // is empty unless this request is owned by a shared_ptr.
        const auto shim = std::make_shared<HttpExchangeListenerShim>(this, weak_from_this());
        QD_RETURN_IF_ERROR(
            provider->createExchange(_request, _bodyUpload, _timeoutMs, _useCookies, shim, _inner));
        return QDError::eNoError;
    });
}

std::shared_ptr<HttpClientRequestBase> HttpClientExchangeRequest::getSelf() {
    // May return empty once the last shared owner has let go.
    return weak_from_this().lock();
}

QDResult HttpClientExchangeRequest::cancel() {
    return cancelInner(_inner);
}

QDResult HttpClientExchangeRequest::onExchangeSuccess(const http::HttpResponse& response,
                                                      const QDMemBlock& body) {
    // The finished exchange is released before decide, so _inner is empty while none runs and a
    // followed redirect can set the next one.
    dropInner(_inner);
    decide(response, *_listener,
           [&](http::IHttpExchangeListener& listener) { return listener.onExchangeSuccess(response, body); });
    return QDError::eNoError;
}

QDResult HttpClientExchangeRequest::handleFailure(const QDResult& failure) {
    dropInner(_inner);
    // The caller's answer is dropped; this always returns eNoError.
    static_cast<void>(_listener->handleFailure(failure));
    return QDError::eNoError;
}

HttpClientExchangeRequest::HttpExchangeListenerShim::HttpExchangeListenerShim(
    http::IHttpExchangeListener* face, std::weak_ptr<HttpClientExchangeRequest> request)
    : forwarder_(face, std::move(request)) {}

QDResult HttpClientExchangeRequest::HttpExchangeListenerShim::onExchangeSuccess(
    const http::HttpResponse& response, const QDMemBlock& body) {
    // Returns the request's own answer, or 2035 when the weak pointer no longer locks.
    return forwarder_.forward(
        [&](http::IHttpExchangeListener& face) { return face.onExchangeSuccess(response, body); });
}

QDResult HttpClientExchangeRequest::HttpExchangeListenerShim::handleFailure(const QDResult& failure) {
    return forwarder_.forward([&](http::IHttpExchangeListener& face) { return face.handleFailure(failure); });
}

}  // namespace comm::httpclient
