// The OAuth layer's update listener (comm::http::auth::IHttpAuthUpdateListener) over a host's delegate,
// which it only points at: the host keeps that alive until it is removed. Called on the library thread
// that handled a token response.
#pragma once

#include <vantor/auth/IHttpAuthUpdateListener.h>

#include "comm/oauth/authorizer/IHttpAuthUpdateListener.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDCallGate.h"

namespace endpoint::auth {

class HttpAuthUpdateListenerAdapter : public comm::http::auth::IHttpAuthUpdateListener {
public:
    // listener must not be null.
    explicit HttpAuthUpdateListenerAdapter(vantor::auth::IHttpAuthUpdateListener* listener);

    // The host's handleAuthUpdate, unless detached; 2000.
    QDResult onAuthorizationUpdate() override;

    // Forgets the host's delegate and waits until its calls under way on other threads have returned, so
    // that the host may free it once it is removed. Not waited for (QDCallGate): a call on this thread,
    // since the OAuth layer calls the listeners of an update from a copy of its list, so a delegate may
    // remove itself or remove and free a later one of the same update; and a call whose thread is itself
    // removing a delegate that this thread is inside, so that two delegates removing each other at once
    // do not wait for each other for ever.
    void detach();

private:
    vantor::auth::IHttpAuthUpdateListener* const listener_;  // the host's
    QDCallGate calls_;                                       // the host's handleAuthUpdate calls
};

}  // namespace endpoint::auth
