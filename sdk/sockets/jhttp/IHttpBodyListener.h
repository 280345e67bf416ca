// Hears of a response body as it arrives and pulls it through the body reader it is handed with the
// head. Notifications are posted tasks, never calls from inside IHttpBodyReader::readBody, and at
// most one is pending at a time. Held by raw pointer; it must outlive the exchange. Scheduler
// thread only.
#pragma once

#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jhttp {

class IHttpBodyListener {
public:
    virtual ~IHttpBodyListener() = default;

    // The head is in (also the head of a failed exchange, as far as it was read); reader stays
    // valid while the body stage lives.
    virtual void handleResponseHeaders(const JHttpResponse& response, IHttpBodyReader* reader) = 0;
    // Body bytes (or the body's end) wait on the connection: read them in a loop until readBody
    // answers fewer bytes than asked.
    virtual void handleBodyDataAvailable() = 0;
};

}  // namespace sockets::jhttp
