// Hears that an authorisation state took over a new token response, so that the host may persist
// it again. Held by shared pointer by the authorisation context it listens to; called on the thread
// that delivered the token response. The result is ignored.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class CHttpAuthUpdateListenerRpcBase : public QDObjectId<void> {};

class IHttpAuthUpdateListener : public CHttpAuthUpdateListenerRpcBase {
public:
    // The state changed.
    virtual QDResult onAuthorizationUpdate() = 0;
};

using IHttpAuthUpdateListenerPtr = std::shared_ptr<IHttpAuthUpdateListener>;

}  // namespace comm::http::auth
