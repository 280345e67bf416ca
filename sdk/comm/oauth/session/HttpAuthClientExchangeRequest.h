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
#include "comm/httpclient/HttpListenerForwarder.h"
#include "comm/oauth/session/HttpAuthClientRequestKind.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class HttpAuthClientExchangeRequest
    : public HttpAuthClientRequestKind<HttpAuthClientExchangeRequest, IHttpExchange, IHttpExchangeListener> {
public:
    class HttpExchangeListenerShim;

    // As HttpAuthClientRequestKind.
    using HttpAuthClientRequestKind::HttpAuthClientRequestKind;

    // A client exchange of the inner session.
    void createInnerRequest() override;

    // The inner exchange's answer, judged before the caller hears it. 2000.
    QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) override;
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
