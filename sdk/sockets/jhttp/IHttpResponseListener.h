// Told the response head once a stage has read it, so that the next party (the coordinator, a body
// stage, a data coordinator) can keep a copy. Held by raw pointer; scheduler thread only.
#pragma once

#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jhttp {

class IHttpResponseListener {
public:
    virtual ~IHttpResponseListener() = default;

    virtual void handleResponse(const JHttpResponse& response) = 0;
};

}  // namespace sockets::jhttp
