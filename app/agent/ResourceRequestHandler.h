// The handler of one request: holds the request's handle while it runs (letting go of it ends the
// request), hears its one outcome from the library, hands it to the callback controller with the
// request's own callback and silent flag, and then frees itself. The agent makes one for each send; it
// shares the controller adapter and the agent's count of interactive requests, so it may outlive the
// agent. Its outcome arrives on the session's notification thread, possibly before the send returns.
#pragma once

#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/http/IHttpResponse.h>
#include <vantor/http/IHttpSimpleResponseHandler.h>
#include <vantor/types/ITypes.h>
#include <vantor/types/RefPtr.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "app/agent/ApiCallbackControllerAdapter.h"

namespace app::agent {

class ResourceRequestHandler : public vantor::http::IHttpSimpleResponseHandler {
public:
    // A handler that keeps itself alive until its outcome or abandon(). Counts itself in
    // interactiveRequests until then when allowOAuth.
    static std::shared_ptr<ResourceRequestHandler> create(
        std::shared_ptr<ApiCallbackControllerAdapter> controller,
        std::shared_ptr<std::atomic<int>> interactiveRequests, ResponseCallback callback, bool allowOAuth);
    ~ResourceRequestHandler() override;
    ResourceRequestHandler(const ResourceRequestHandler&) = delete;
    ResourceRequestHandler& operator=(const ResourceRequestHandler&) = delete;

    // Holds the handle of the sent request until the outcome; nothing once the outcome came.
    void keep(vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active);
    // The send did not start: no outcome will come, so the handler stops keeping itself.
    void abandon();

    // The status, its reason phrase and the body to the controller; then the handler goes.
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* body, size_t size) override;
    // The code and reason (code 0 and none without a result) to the controller, with an "ERROR: " line;
    // then the handler goes.
    void onFailure(vantor::types::IResult* result) override;

private:
    ResourceRequestHandler(std::shared_ptr<ApiCallbackControllerAdapter> controller,
                           std::shared_ptr<std::atomic<int>> interactiveRequests, ResponseCallback callback,
                           bool allowOAuth);

    // Ends the waiting: the handler's own reference and the request's handle, for the caller to let go
    // of once it is done with the handler.
    std::shared_ptr<ResourceRequestHandler> finish(
        vantor::types::RefPtr<vantor::http::IHttpActiveRequest>& active);
    void deliver(const void* body, size_t size, int code, const char* reason);

    const std::shared_ptr<ApiCallbackControllerAdapter> controller_;  // null: "Missing callback" line instead
    const std::shared_ptr<std::atomic<int>> interactiveRequests_;     // never null
    const ResponseCallback callback_;                                 // the request's own
    const bool allowOAuth_;                                           // the request may sign in interactively

    std::mutex lock_;                                                 // guards the three below
    std::shared_ptr<ResourceRequestHandler> self_;                    // set from create() until the outcome
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active_;  // the running request; empty after
    bool finished_ = false;                                           // the outcome came or the send failed
};

}  // namespace app::agent
