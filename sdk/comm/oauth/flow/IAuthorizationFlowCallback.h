// Hears the one outcome of a token flow. Held weakly by the flow; called on the thread that
// delivers the token request's outcome, or on the caller's when the flow cannot start.
#pragma once

#include "qdrt/core/QDResult.h"

class QDJsonValue;

namespace comm::http::auth {

class IAuthorizationFlowCallback {
public:
    virtual ~IAuthorizationFlowCallback() = default;

    // The flow obtained this token response.
    virtual void onFlowSuccess(const QDJsonValue& tokenResponse) = 0;
    virtual void onFlowFailure(const QDResult& failure) = 0;
};

}  // namespace comm::http::auth
