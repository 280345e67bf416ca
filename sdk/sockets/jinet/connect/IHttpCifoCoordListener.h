// What the owner of an HTTP fail-over exchange hears: the response head with its body reader, body
// data, completion, failures of single addresses (their index) or of the exchange (-1), and the
// time-out. On the exchange's scheduler thread; the coordinator points at its listener without
// owning it.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jinet {

class IHttpCifoCoordListener {
public:
    virtual ~IHttpCifoCoordListener() = default;
    // The exchange is over, body included.
    virtual void handleHttpCifoCompleted() = 0;
    // The head is read; the owner pulls the body through reader.
    virtual void handleHttpCifoResponseHeaders(const jhttp::JHttpResponse& response,
                                               jhttp::IHttpBodyReader* reader) = 0;
    virtual void handleHttpCifoBodyDataAvailable() = 0;
    // One address failed (its index) or the exchange failed (-1); a proxy's refusal with its own text.
    virtual void handleHttpCifoFailed(const QDResult& result, int32_t index) = 0;
    // The overall time ran out, or the exchange was aborted.
    virtual void handleHttpCifoTimedOut() = 0;
};

}  // namespace sockets::jinet
