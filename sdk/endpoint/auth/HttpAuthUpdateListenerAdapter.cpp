#include "endpoint/auth/HttpAuthUpdateListenerAdapter.h"

namespace endpoint::auth {

HttpAuthUpdateListenerAdapter::HttpAuthUpdateListenerAdapter(vantor::auth::IHttpAuthUpdateListener* listener)
    : listener_(listener) {}

QDResult HttpAuthUpdateListenerAdapter::onAuthorizationUpdate() {
    if (calls_.enter()) {
        listener_->handleAuthUpdate();
        calls_.leave();
    }
    return QDError::eNoError;
}

void HttpAuthUpdateListenerAdapter::detach() {
    calls_.close();
}

}  // namespace endpoint::auth
