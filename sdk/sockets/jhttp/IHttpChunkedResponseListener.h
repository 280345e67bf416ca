// Told the trailer fields of a chunked response body once its last chunk has been read, so that they
// join the response's header list. Held by raw pointer; scheduler thread only.
#pragma once

#include "sockets/jhttp/JHttpHeaderList.h"

namespace sockets::jhttp {

class IHttpChunkedResponseListener {
public:
    virtual ~IHttpChunkedResponseListener() = default;

    virtual void handleTrailers(const JHttpHeaderList& trailers) = 0;
};

}  // namespace sockets::jhttp
