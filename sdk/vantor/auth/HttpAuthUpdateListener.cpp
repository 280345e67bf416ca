/*
 * Forwards an update to the host delegate only while the authoriser object it reports about still
 * exists, and hands that object to the delegate inside guardVoidCall.
 */
#include "vantor/auth/HttpAuthUpdateListener.h"

#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"

namespace vantor::auth {

HttpAuthUpdateListener::HttpAuthUpdateListener(std::shared_ptr<objc::VTRAuthHttpAuthorizerDelegate> delegate,
                                               std::weak_ptr<objc::VTRAuthHttpAuthorizer> authorizer)
    : _delegate(std::move(delegate)), _authorizer(std::move(authorizer)) {}

void HttpAuthUpdateListener::handleAuthUpdate() {
    // The weak reference is locked on each call; the strong reference keeps the authoriser object
    // alive while the delegate runs.
    const std::shared_ptr<objc::VTRAuthHttpAuthorizer> authorizer = _authorizer.lock();
    if (authorizer != nullptr) {
        endpoint::sdk::api::guardVoidCall("VTRAuthHttpAuthorizerDelegate::handleAuthUpdate",
                                          [&] { _delegate->handleAuthUpdate(authorizer); });
    }
}

}  // namespace vantor::auth
