/*
 * Turns the raw pointers and byte counts that arrive on library threads into the controller's
 * strings and optionals, then forwards each call to the shared controller. A null address becomes
 * an empty string, and a size of zero never reads body. The local copy of a response body is
 * overwritten once the controller returns.
 */
#include "app/agent/ApiCallbackControllerAdapter.h"

#include <string.h>

#include <optional>
#include <string>
#include <utility>

namespace app::agent {

ApiCallbackControllerAdapter::ApiCallbackControllerAdapter(std::shared_ptr<ApiCallbackController> controller)
    : controller_(std::move(controller)) {}

ApiCallbackControllerAdapter::~ApiCallbackControllerAdapter() = default;

void ApiCallbackControllerAdapter::receiveOAuthRequest(const char* address) {
    // Building a std::string from a null pointer is undefined, hence the empty fallback.
    controller_->receiveOAuthRequest(address != nullptr ? address : "");
}

void ApiCallbackControllerAdapter::receiveResponse(const ResponseCallback& callback, const void* body,
                                                   size_t size, int code, const char* reason, bool silent) {
    std::string data = size > 0 ? std::string(static_cast<const char*>(body), size) : std::string();
    const std::optional<std::string> message =
        reason != nullptr ? std::optional<std::string>(reason) : std::nullopt;
    controller_->receiveResponse(callback, data, code, message, silent);
    // The body may hold secrets of the service's answer (an access code).
    explicit_bzero(data.data(), data.size());
}

}  // namespace app::agent
