// Hears a simple request's one outcome for the session layer (comm::http::IHttpExchangeListener) and
// hands it to the handler as a public response and body, or as a failure report; then lets go of what
// the request's keeper kept. The host's handler it only points at (the host keeps it alive until the
// request has ended); a handler of the library's own it keeps. Called on the session's "Notify" worker;
// answers 2000 to every call.
#pragma once

#include <vantor/http/IHttpSimpleResponseHandler.h>

#include <memory>

#include "comm/http/IHttpExchangeListener.h"
#include "endpoint/http/HttpOperationKeeper.h"

namespace endpoint::http {

class HttpSimpleResponseHandlerAdapter : public comm::http::IHttpExchangeListener {
public:
    // The host's handler; keeper is the request's, never null.
    HttpSimpleResponseHandlerAdapter(vantor::http::IHttpSimpleResponseHandler* handler,
                                     std::shared_ptr<HttpOperationKeeper> keeper);
    // A handler of the library's own, kept with the adapter.
    HttpSimpleResponseHandlerAdapter(std::shared_ptr<vantor::http::IHttpSimpleResponseHandler> handler,
                                     std::shared_ptr<HttpOperationKeeper> keeper);

    // onResponseReceived with the response (released after the call) and the body; onFailure with
    // "Failed to create response" when the response cannot be made.
    QDResult onExchangeSuccess(const comm::http::HttpResponse& response, const QDMemBlock& body) override;
    // Logs the failure, then onFailure with its public code and its path as the reason.
    QDResult handleFailure(const QDResult& failure) override;

private:
    const std::shared_ptr<vantor::http::IHttpSimpleResponseHandler> owned_;  // empty for the host's
    vantor::http::IHttpSimpleResponseHandler* const handler_;                // never null
    const std::shared_ptr<HttpOperationKeeper> keeper_;                      // never null
};

}  // namespace endpoint::http
