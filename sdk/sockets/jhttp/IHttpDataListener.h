// The party a synchronous data coordinator tells how its exchange ended, with the whole body:
// exactly once per start, on the coordinator's scheduler thread. Held by raw pointer; it must
// outlive the exchange.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jhttp {

class IHttpDataListener {
public:
    virtual ~IHttpDataListener() = default;

    // The body is in: body's size is the body's length.
    virtual void handleHttpCompleted(const JHttpResponse& response,
                                     const std::shared_ptr<QDMemBlock>& body) = 0;
    // The exchange failed; response holds the head as far as it was read.
    virtual void handleHttpFailed(const QDResult& result, const JHttpResponse& response) = 0;
    // The exchange ran out of time (overall or inactivity time-out).
    virtual void handleHttpCancelled() = 0;
};

}  // namespace sockets::jhttp
