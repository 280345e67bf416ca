/*
 * Forwards authorisation updates to the host's delegate through a call gate that detach closes.
 */
#include "endpoint/auth/HttpAuthUpdateListenerAdapter.h"
#include "endpoint/sdk/api/HostCalls.h"

namespace endpoint::auth {

HttpAuthUpdateListenerAdapter::HttpAuthUpdateListenerAdapter(vantor::auth::IHttpAuthUpdateListener* listener)
    : listener_(listener) {}

QDResult HttpAuthUpdateListenerAdapter::onAuthorizationUpdate() {
    // Once detach has closed the gate, enter fails and the update is dropped, still answering
    // success.
    if (calls_.enter()) {
        sdk::api::HostCalls::run([this] { listener_->handleAuthUpdate(); });
        calls_.leave();
    }
    return QDError::eNoError;
}

void HttpAuthUpdateListenerAdapter::detach() {
    calls_.close();
}

}  // namespace endpoint::auth
