// The OAuth layer's update listener (comm::http::auth::IHttpAuthUpdateListener) over a host's delegate,
// which it only points at: the host keeps that alive until it is removed. Called on the library thread
// that handled a token response.
#pragma once

#include <vantor/auth/IHttpAuthUpdateListener.h>

#include <atomic>

#include "comm/http/auth/IHttpAuthUpdateListener.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {

class HttpAuthUpdateListenerAdapter : public comm::http::auth::IHttpAuthUpdateListener {
public:
    // listener must not be null.
    explicit HttpAuthUpdateListenerAdapter(vantor::auth::IHttpAuthUpdateListener* listener)
        : listener_(listener) {}

    // The host's handleAuthUpdate, unless detached; 2000.
    QDResult onAuthorizationUpdate() override {
        if (vantor::auth::IHttpAuthUpdateListener* const listener = listener_.load()) {
            listener->handleAuthUpdate();
        }
        return QDError::eNoError;
    }

    // Forgets the host's delegate once it is removed: the OAuth layer calls the listeners of an update
    // from a copy of its list, so an earlier listener may remove and free a later one of the same update.
    void detach() { listener_.store(nullptr); }

private:
    std::atomic<vantor::auth::IHttpAuthUpdateListener*> listener_;  // the host's; null once detached
};

}  // namespace endpoint::auth
