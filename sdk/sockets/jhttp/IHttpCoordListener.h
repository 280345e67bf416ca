// The party an asynchronous data coordinator tells how its whole exchange (request, head and body)
// ended: exactly once per start, on the coordinator's scheduler thread. The body itself reaches an
// IHttpBodyListener. Held by raw pointer; it must outlive the exchange.
#pragma once

#include "qdrt/core/QDResult.h"

namespace sockets::jhttp {

class IHttpCoordListener {
public:
    virtual ~IHttpCoordListener() = default;

    // The body has been read to its end.
    virtual void handleHttpCompleted() = 0;
    // The request, the head or the body failed.
    virtual void handleHttpFailed(const QDResult& result) = 0;
    // The exchange ran out of time (overall or inactivity time-out).
    virtual void handleHttpCancelled() = 0;
};

}  // namespace sockets::jhttp
