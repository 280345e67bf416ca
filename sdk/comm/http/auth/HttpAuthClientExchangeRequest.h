// An authorised request whose answer comes with its whole body in memory: the caller's IHttpExchange
// handle, and the IHttpExchangeListener that hears each inner client exchange through its shim. An
// answer that leads to a renewed token is not reported; the caller hears the last answer or a
// failure, once. Ownership and threads as HttpAuthClientRequestBase; the caller's listener is
// called on the inner session's "Notify" worker (or where a token failure arrives), never under the
// request's mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/http/auth/HttpAuthClientRequestBase.h"
#include "comm/http/auth/IHttpAuthorizer.h"
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/httpclient/IHttpClientRedirectListener.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class HttpAuthClientExchangeRequest : public HttpAuthClientRequestBase,
                                      public IHttpExchange,
                                      public IHttpExchangeListener,
                                      public std::enable_shared_from_this<HttpAuthClientExchangeRequest> {
public:
    class HttpExchangeListenerShim;

    // As HttpAuthClientRequestBase; listener, the caller's, must not be empty.
    HttpAuthClientExchangeRequest(IHttpAuthorizerPtr authorizer,
                                  httpclient::IHttpClientSessionPtr innerSession, const HttpRequest& request,
                                  IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs, bool useCookies,
                                  bool followRedirects,
                                  httpclient::IHttpClientRedirectListenerPtr redirectListener,
                                  IHttpExchangeListenerPtr listener);

    QDResult tokenFailure(const QDResult& failure) override;
    // A client exchange of the inner session.
    void createInnerRequest() override;
    void cancelInner() override;
    std::shared_ptr<HttpAuthClientRequestBase> getSelf() override;

    // Cancels the request and its inner exchange; always 2000. What was already handed to the
    // caller's listener still arrives.
    QDResult cancel() override;

    // The inner exchange's answer, judged before the caller hears it. 2000.
    QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) override;
    // The inner exchange failed: the caller hears it. 2000.
    QDResult handleFailure(const QDResult& failure) override;

private:
    const IHttpExchangeListenerPtr _listener;  // the caller's; never empty
    IHttpExchangePtr _inner;                   // under _mutex; empty while none runs
};

// Hands the inner exchange's events to its request while the request exists; 2035 without text
// once it has gone. Owned by the inner exchange.
class HttpAuthClientExchangeRequest::HttpExchangeListenerShim : public IHttpExchangeListener {
public:
    HttpExchangeListenerShim(IHttpExchangeListener* face,
                             std::weak_ptr<HttpAuthClientExchangeRequest> request);

    QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) override;
    QDResult handleFailure(const QDResult& failure) override;

private:
    const httpclient::HttpListenerForwarder<IHttpExchangeListener, HttpAuthClientExchangeRequest> forwarder_;
};

}  // namespace comm::http::auth
