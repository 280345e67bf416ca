// The party a coordinator tells how its HTTP exchange ended: exactly once per start that its owner
// does not cancel (a cancel tells nobody), on the coordinator's scheduler thread, synchronously
// from inside the engine's callbacks. Held by raw pointer; it must outlive the exchange.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jhttp {

class IHttpListener {
public:
    virtual ~IHttpListener() = default;

    // The response head is in (whatever its status, unless the coordinator refuses it).
    virtual void handleHttpCompleted(const JHttpResponse& response) = 0;
    // The exchange failed; response holds the head as far as it was read.
    virtual void handleHttpFailed(const QDResult& result, const JHttpResponse& response) = 0;
    // The exchange ran out of time: the overall time-out or a stage's inactivity time-out.
    virtual void handleHttpCancelled() = 0;
};

}  // namespace sockets::jhttp
