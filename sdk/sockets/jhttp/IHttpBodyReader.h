// Pulls the bytes of a response body straight from the connection into the caller's buffer; handed
// to an IHttpBodyListener with the response head. Scheduler thread only.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jhttp {

class IHttpBodyReader {
public:
    virtual ~IHttpBodyReader() = default;

    // Reads at most size bytes into buffer; got receives the count, also with a failure. 2000 with
    // got below size: nothing more for now, a data notification follows when more arrives; 2000
    // with got equal to size: more may wait, and a data notification follows anyway. 2024: nothing
    // for now. 2014 "Reading HTTP body already completed" once the end has been reached or the
    // stage has ended otherwise. Any other failure ends the body. The outcome of the exchange
    // reaches its listener only after this call has returned.
    virtual QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) = 0;
};

}  // namespace sockets::jhttp
