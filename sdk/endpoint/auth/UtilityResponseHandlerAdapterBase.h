// The response handler of a utility request of the authorisation service (a public simple-response
// handler): checks the status, hands a body of a 2xx answer to the derived class and every failure to
// it as a public result. From the send until its one delivery it keeps itself and the session's request
// alive, however long the host holds the request: the answer (at the latest the time-out) always comes
// and frees both. Delivered on the session's notification thread.
#pragma once

#include <vantor/http/IHttpSimpleResponseHandler.h>

#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/types/RefPtr.h>

#include <cstddef>
#include <memory>
#include <mutex>

#include "qdrt/core/QDResult.h"

namespace endpoint::auth {

class UtilityResponseHandlerAdapterBase : public vantor::http::IHttpSimpleResponseHandler {
public:
    // A status outside 200 to 299 fails with the HTTP status's code and "<status line> (<status>)"; a
    // body the derived class refuses fails with 2025 "Received invalid response.", its cause kept.
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* body, size_t size) override;
    // handleFailure with result.
    void onFailure(vantor::types::IResult* result) override;

    // Holds self, this adapter's own owner, until the delivery; called before the send.
    void keepUntilDelivered(std::shared_ptr<UtilityResponseHandlerAdapterBase> self);
    // Holds the session's request too, unless its answer came already; called after the send.
    void keepRequestUntilDelivered(vantor::http::IHttpActiveRequest* request);
    // Lets go of the hold when the send failed and nothing will be delivered.
    void dropHold();

protected:
    // The body of a 2xx answer.
    virtual QDResult handleResponseBody(const void* body, size_t size) = 0;
    // A failure of the request or of its answer.
    virtual QDResult handleFailure(vantor::types::IResult* result) = 0;

private:
    // What keeps this adapter and its request alive until the delivery.
    struct Hold {
        std::shared_ptr<UtilityResponseHandlerAdapterBase> self;
        vantor::types::RefPtr<vantor::http::IHttpActiveRequest> request;
    };

    // The hold, taken over by the delivery, which lets it go when it ends.
    Hold takeHold();
    // handleFailure with failure as a public result made for the call.
    void fail(const QDResult& failure);

    std::mutex mutex_;  // guards hold_: the sending thread sets it while the session may deliver
    Hold hold_;         // from the send until the delivery
};

}  // namespace endpoint::auth
