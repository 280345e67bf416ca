// The response handler of a utility request of the authorisation service (a public simple-response
// handler): checks the status, hands a body of a 2xx answer to the derived class and every failure to
// it as a public result. Sent as a handler of the library's own (endpoint::http::HttpSession): the
// request keeps it until the outcome has been delivered, also once the host let go of the request, and
// an abort lets it go with the request. Delivered on the session's notification thread.
#pragma once

#include <vantor/http/IHttpSimpleResponseHandler.h>

#include <cstddef>

#include "qdrt/core/QDResult.h"

namespace endpoint::auth {

class UtilityResponseHandlerAdapterBase : public vantor::http::IHttpSimpleResponseHandler {
public:
    // A status outside 200 to 299 fails with the HTTP status's code and "<status line> (<status>)"; a
    // body the derived class refuses fails with 2025 "Received invalid response.", its cause kept.
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* body, size_t size) override;
    // handleFailure with result.
    void onFailure(vantor::types::IResult* result) override;

protected:
    // The body of a 2xx answer.
    virtual QDResult handleResponseBody(const void* body, size_t size) = 0;
    // A failure of the request or of its answer.
    virtual QDResult handleFailure(vantor::types::IResult* result) = 0;

private:
    // handleFailure with failure as a public result made for the call.
    void fail(const QDResult& failure);
};

}  // namespace endpoint::auth
