// One form-encoded request to the authorization server. Held by shared pointer by the flow that
// made it; any thread.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class IOAuthRequest {
public:
    virtual ~IOAuthRequest() = default;

    // Starts the request; the outcome arrives through its callback.
    virtual QDResult send() = 0;
    // After it, no callback is made.
    virtual void cancel() = 0;
};

using IOAuthRequestPtr = std::shared_ptr<IOAuthRequest>;

}  // namespace comm::http::auth
