// A client request whose answer comes with its whole body in memory: the caller's IHttpExchange
// handle, and the IHttpExchangeListener that hears each inner exchange through its shim. A redirect
// answer that is followed is not reported; the caller hears the last answer or a failure, once.
// Ownership and threads as HttpClientRequestBase; the caller's listener is called on the session's
// "Notify" worker, never under the request's mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/httpclient/HttpClientRequestBase.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::httpclient {

class HttpClientExchangeRequest : public HttpClientRequestBase,
                                  public http::IHttpExchange,
                                  public http::IHttpExchangeListener,
                                  public std::enable_shared_from_this<HttpClientExchangeRequest> {
public:
    class HttpExchangeListenerShim;

    // As HttpClientRequestBase; listener, the caller's, must not be empty.
    HttpClientExchangeRequest(http::IHttpSessionOpaquePtr session, const http::HttpRequest& request,
                              http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies,
                              bool followRedirects, IHttpClientRedirectListenerPtr redirectListener,
                              http::IHttpExchangeListenerPtr listener);

    // The caller's handleFailure with failure, unless cancelled; 2000.
    QDResult onUriParseFailure(const QDResult& failure) override;
    // An exchange over the "https" (or the parsed scheme's) exchange provider.
    QDResult createInnerRequest() override;
    std::shared_ptr<HttpClientRequestBase> getSelf() override;

    // Cancels the inner exchange, or the request before it has one; always 2000. What the inner
    // exchange had already handed over still reaches the caller.
    QDResult cancel() override;

    // The inner exchange's answer: a redirect is followed, else the answer (or the redirect's
    // failure) goes to the caller. 2000.
    QDResult onExchangeSuccess(const http::HttpResponse& response, const QDMemBlock& body) override;
    // The inner exchange failed: the caller hears it. 2000.
    QDResult handleFailure(const QDResult& failure) override;

private:
    const http::IHttpExchangeListenerPtr _listener;  // the caller's; never empty
    http::IHttpExchangePtr _inner;                   // under _mutex; empty while none runs
};

// Hands the inner exchange's events to its request while the request exists; 2035 without text
// once it has gone. Owned by the inner exchange.
class HttpClientExchangeRequest::HttpExchangeListenerShim : public http::IHttpExchangeListener {
public:
    HttpExchangeListenerShim(http::IHttpExchangeListener* face,
                             std::weak_ptr<HttpClientExchangeRequest> request);

    QDResult onExchangeSuccess(const http::HttpResponse& response, const QDMemBlock& body) override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    const HttpListenerForwarder<http::IHttpExchangeListener, HttpClientExchangeRequest> forwarder_;
};

}  // namespace comm::httpclient
