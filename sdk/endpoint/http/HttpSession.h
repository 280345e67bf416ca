// The public HTTP session (vantor::http::IHttpSession) over a client session of the session layer: its
// own, which owns a private HTTP session and its thread (vantor::http::createHttpSession), or an
// authorised one. A send wraps the host's handler and redirect callback in adapters, hands the request's
// value and body to the client session and returns the request's handle; the outcome comes on the
// session's "Notify" worker, or from the library's stop at the latest (see sdk::api::AcceptedOperation).
// Sends answer 2007 once the library's run the session was made in has ended.
// Made with count 0 (see RefCounted); any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "endpoint/http/IHttpSessionInternal.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class HttpSession : public sdk::api::types::RefCounted<IHttpSessionInternal> {
public:
    // In the library's run run.
    HttpSession(comm::httpclient::IHttpClientSessionPtr clientSession, uint64_t run);

    // 2005 without request or handler, or for a request the library did not make.
    vantor::RCode sendSimpleRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                    vantor::http::IHttpRedirectCallback* redirectCallback,
                                    vantor::http::IHttpSimpleResponseHandler* handler,
                                    vantor::http::IHttpActiveRequest*& activeRequest) override;
    vantor::RCode sendStreamRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                    vantor::http::IHttpRedirectCallback* redirectCallback,
                                    vantor::http::IHttpStreamResponseHandler* handler,
                                    vantor::http::IHttpActiveRequest*& activeRequest) override;
    // As sendSimpleRequest without redirect callback, for a handler of the library's own: the request
    // keeps it until its outcome has been delivered, or for good once aborted.
    vantor::RCode sendSimpleRequest(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                                    std::shared_ptr<vantor::http::IHttpSimpleResponseHandler> handler,
                                    vantor::http::IHttpActiveRequest*& activeRequest);
    comm::httpclient::IHttpClientSessionPtr getClientSession() override { return clientSession_; }

private:
    // The steps every send shares, with the adapter over handler (the host's, or one of the library's
    // own by shared pointer) and the client session's operation that starts the request.
    template <class Adapter, class Handle, class Handler, class Start>
    vantor::RCode send(vantor::http::IHttpRequest* request, uint32_t timeoutMs,
                       vantor::http::IHttpRedirectCallback* redirectCallback, const Handler& handler,
                       Start start, vantor::http::IHttpActiveRequest*& activeRequest);

    const comm::httpclient::IHttpClientSessionPtr clientSession_;
    const uint64_t run_;  // the library's run the session was made in
};

}  // namespace endpoint::http
