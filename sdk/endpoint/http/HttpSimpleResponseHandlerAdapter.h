// Hears a simple request's one outcome for the session layer (comm::http::IHttpExchangeListener) and
// hands it to the host's handler as a public response and body, or as a failure report. Only points at
// the handler, which the host keeps alive until the request has ended. Called on the session's "Notify"
// worker; answers 2000 to every call.
#pragma once

#include <vantor/http/IHttpSimpleResponseHandler.h>

#include "comm/http/IHttpExchangeListener.h"

namespace endpoint::http {

class HttpSimpleResponseHandlerAdapter : public comm::http::IHttpExchangeListener {
public:
    explicit HttpSimpleResponseHandlerAdapter(vantor::http::IHttpSimpleResponseHandler* handler);

    // onResponseReceived with the response (released after the call) and the body; onFailure with
    // "Failed to create response" when the response cannot be made.
    QDResult onExchangeSuccess(const comm::http::HttpResponse& response, const QDMemBlock& body) override;
    // Logs the failure, then onFailure with its public code and its path as the reason.
    QDResult handleFailure(const QDResult& failure) override;

private:
    vantor::http::IHttpSimpleResponseHandler* const handler_;  // the host's; not owned
};

}  // namespace endpoint::http
