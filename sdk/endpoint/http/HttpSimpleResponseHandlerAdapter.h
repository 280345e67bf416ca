// Hears a simple request's one outcome for the session layer (comm::http::IHttpExchangeListener) and
// hands it to the handler as a public response and body, or as a failure report. As an accepted
// operation (see sdk::api::AcceptedOperation) the handler hears the first outcome only, the request's
// or the library's stop, and what was kept for the request (its released handle's request) goes after
// it. The host's handler it only points at (the host keeps it alive until the request has ended); a
// handler of the library's own it keeps. Called on the session's "Notify" worker, or on the stop's;
// answers 2000 to every call.
#pragma once

#include <vantor/http/IHttpSimpleResponseHandler.h>

#include <memory>

#include "comm/http/IHttpExchangeListener.h"
#include "endpoint/sdk/api/AcceptedOperation.h"

namespace endpoint::http {

class HttpSimpleResponseHandlerAdapter : public comm::http::IHttpExchangeListener,
                                         public sdk::api::AcceptedOperation {
public:
    // The host's handler.
    explicit HttpSimpleResponseHandlerAdapter(vantor::http::IHttpSimpleResponseHandler* handler);
    // A handler of the library's own, kept with the adapter.
    explicit HttpSimpleResponseHandlerAdapter(
        std::shared_ptr<vantor::http::IHttpSimpleResponseHandler> handler);

    // onResponseReceived with the response (released after the call) and the body; onFailure with
    // "Failed to create response" when the response cannot be made.
    QDResult onExchangeSuccess(const comm::http::HttpResponse& response, const QDMemBlock& body) override;
    // Logs the failure, then onFailure with its public code and its path as the reason.
    QDResult handleFailure(const QDResult& failure) override;

private:
    // Logs the failure, then onFailure; 2000.
    QDResult tellFailure(const QDResult& failure) override;

    const std::shared_ptr<vantor::http::IHttpSimpleResponseHandler> owned_;  // empty for the host's
    vantor::http::IHttpSimpleResponseHandler* const handler_;                // never null
};

}  // namespace endpoint::http
