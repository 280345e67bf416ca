/*
 * Puts a host's VTRHttpRedirectCallback behind the public redirect callback. The location text
 * goes through objc::textOf, and the delegate's answer comes back inside the boundary guard.
 */
#include "vantor/http/HttpRedirectCallback.h"

#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "vantor/objc/BindingValues.h"

namespace vantor::http {

HttpRedirectCallback::HttpRedirectCallback(std::shared_ptr<objc::VTRHttpRedirectCallback> delegate)
    : _delegate(std::move(delegate)) {}

bool HttpRedirectCallback::shouldFollowRedirect(uint16_t status, const char* location) {
    bool follow = false;
    if (location != nullptr) {
        endpoint::sdk::api::guardVoidCall("VTRHttpRedirectCallback::shouldFollowRedirect", [&] {
            follow = _delegate->shouldFollowRedirect(status, objc::textOf(location));
        });
    }
    return follow;
}

}  // namespace vantor::http
