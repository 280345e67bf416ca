// The handle of one HTTP exchange a provider runs for its client: the response body is pulled
// through readBody once the head has arrived; cancel stops the exchange silently. On the
// exchange's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

class IHttpExchange {
public:
    virtual ~IHttpExchange() = default;
    // The current response's body: 2024 when nothing is buffered yet, 2014 at its end; 2021 before
    // a response has arrived and after the exchange ended.
    virtual QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) = 0;
    virtual void cancel() = 0;
};

using IHttpExchangePtr = std::shared_ptr<IHttpExchange>;

}  // namespace sockets::jinet
