/*
 * Handles one resource request from the library's callbacks and turns its outcome into a single
 * delivery to the callback controller. create gives the handler a reference to itself, held until
 * finish moves it out, so the handler lives until its response or failure is handled. keep stores
 * the library's active request, and finish, under one lock, marks the handler finished and hands
 * both references to the caller, who drops them after delivering. A shared counter counts live
 * handlers whose requests may sign in.
 */
#include "app/agent/ResourceRequestHandler.h"

#include <cstdio>
#include <utility>

namespace app::agent {

std::shared_ptr<ResourceRequestHandler> ResourceRequestHandler::create(
    std::shared_ptr<ApiCallbackControllerAdapter> controller,
    std::shared_ptr<std::atomic<int>> interactiveRequests, ResponseCallback callback, bool allowOAuth) {
    std::shared_ptr<ResourceRequestHandler> handler(new ResourceRequestHandler(
        std::move(controller), std::move(interactiveRequests), std::move(callback), allowOAuth));
    // Until finish runs, this self-reference keeps the handler alive even if the caller drops the
    // returned pointer.
    handler->self_ = handler;
    return handler;
}

ResourceRequestHandler::ResourceRequestHandler(std::shared_ptr<ApiCallbackControllerAdapter> controller,
                                               std::shared_ptr<std::atomic<int>> interactiveRequests,
                                               ResponseCallback callback, bool allowOAuth)
    : controller_(std::move(controller)),
      interactiveRequests_(std::move(interactiveRequests)),
      callback_(std::move(callback)),
      allowOAuth_(allowOAuth) {
    // Counted from construction to destruction, so the count includes handlers already finished
    // but not yet destroyed.
    if (allowOAuth_) {
        interactiveRequests_->fetch_add(1);
    }
}

ResourceRequestHandler::~ResourceRequestHandler() {
    if (allowOAuth_) {
        interactiveRequests_->fetch_sub(1);
    }
}

void ResourceRequestHandler::keep(vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active) {
    std::lock_guard<std::mutex> hold(lock_);
    // If the response arrived before keep, the handler is already finished. The active request is
    // then not stored, since nothing would ever release it.
    if (!finished_) {
        active_ = std::move(active);
    }
}

void ResourceRequestHandler::abandon() {
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
    // Finishes without delivering. The self-reference and the active request go out of scope here,
    // so no callback follows.
    const std::shared_ptr<ResourceRequestHandler> self = finish(active);
}

void ResourceRequestHandler::onResponseReceived(vantor::http::IHttpResponse* response, const void* body,
                                                size_t size) {
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
    // self is held as a local so the handler stays alive through deliver, even when it held the
    // last reference to itself.
    const std::shared_ptr<ResourceRequestHandler> self = finish(active);
    // The HTTP status code and the status line are passed on as the code and reason.
    deliver(body, size, response->code(), response->responseStatusLine());
}

void ResourceRequestHandler::onFailure(vantor::types::IResult* result) {
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
    const std::shared_ptr<ResourceRequestHandler> self = finish(active);
    // With no result, the callback receives code 0 and a null reason.
    int code = 0;
    const char* reason = nullptr;
    if (result != nullptr) {
        code = static_cast<int>(result->code());
        reason = result->reason();
        // A null text must not reach printf, whatever the result promises.
        std::fprintf(stderr, "ERROR: Failure when requesting resource. Code: %i Reason: %s\n", code,
                     reason != nullptr ? reason : "(null)");
    } else {
        std::fprintf(stderr, "ERROR: Unknown failure when requesting resource.\n");
    }
    deliver(nullptr, 0, code, reason);
}

std::shared_ptr<ResourceRequestHandler> ResourceRequestHandler::finish(
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest>& active) {
    std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
    active = std::move(active_);
    // Moving self_ out empties it, so a second call returns a null pointer and the self-reference
    // is dropped once.
    return std::move(self_);
}

void ResourceRequestHandler::deliver(const void* body, size_t size, int code, const char* reason) {
    if (controller_) {
        // A request sent with allowOAuth false is delivered as silent.
        controller_->receiveResponse(callback_, body, size, code, reason, !allowOAuth_);
    } else {
        // Without a controller the response is dropped and only this line is printed; the callback
        // never runs.
        std::fprintf(stderr, "ERROR: Missing callback during response handling.\n");
    }
}

}  // namespace app::agent
