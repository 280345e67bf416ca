// The OAuth layer's update listener (comm::http::auth::IHttpAuthUpdateListener) over a host's delegate,
// which it only points at: the host keeps that alive until it is removed. Called on the library thread
// that handled a token response.
#pragma once

#include <vantor/auth/IHttpAuthUpdateListener.h>

#include <thread>
#include <vector>

#include "comm/oauth/authorizer/IHttpAuthUpdateListener.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDCondition.h"
#include "qdrt/threads/QDMutex.h"

namespace endpoint::auth {

class HttpAuthUpdateListenerAdapter : public comm::http::auth::IHttpAuthUpdateListener {
public:
    // listener must not be null.
    explicit HttpAuthUpdateListenerAdapter(vantor::auth::IHttpAuthUpdateListener* listener);

    // The host's handleAuthUpdate, unless detached; 2000.
    QDResult onAuthorizationUpdate() override;

    // Forgets the host's delegate and waits until its calls under way on other threads have returned, so
    // that the host may free it once it is removed. A call on this thread is not waited for: the OAuth
    // layer calls the listeners of an update from a copy of its list, so a delegate may remove itself or
    // remove and free a later one of the same update.
    void detach();

private:
    QDMutex mutex_{"HttpAuthUpdateListenerAdapter"};
    QDCondition callsEnded_;
    vantor::auth::IHttpAuthUpdateListener* listener_;  // the host's; null once detached
    std::vector<std::thread::id> callers_;             // threads inside the host's handleAuthUpdate
};

}  // namespace endpoint::auth
