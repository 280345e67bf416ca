// The OAuth layer's update listener (comm::http::auth::IHttpAuthUpdateListener) over a host's delegate,
// which it only points at: the host keeps that alive until it is removed. Called on the library thread
// that handled a token response.
#pragma once

#include <vantor/auth/IHttpAuthUpdateListener.h>

#include "comm/http/auth/IHttpAuthUpdateListener.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {

class HttpAuthUpdateListenerAdapter : public comm::http::auth::IHttpAuthUpdateListener {
public:
    // listener must not be null.
    explicit HttpAuthUpdateListenerAdapter(vantor::auth::IHttpAuthUpdateListener* listener)
        : listener_(listener) {}

    // The host's handleAuthUpdate; 2000.
    QDResult onAuthorizationUpdate() override {
        listener_->handleAuthUpdate();
        return QDError::eNoError;
    }

private:
    vantor::auth::IHttpAuthUpdateListener* const listener_;  // the host's; never null
};

}  // namespace endpoint::auth
