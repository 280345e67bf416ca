// The control-frame side of a WebSocket connection: answers the peer's pings, hears its pongs and
// sends pings of its own to keep the connection alive. Shared by the input dispatcher and the
// filter; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

class IWebSocketKeepAliveAgent {
public:
    IWebSocketKeepAliveAgent() = default;
    IWebSocketKeepAliveAgent(const IWebSocketKeepAliveAgent&) = delete;
    IWebSocketKeepAliveAgent& operator=(const IWebSocketKeepAliveAgent&) = delete;
    virtual ~IWebSocketKeepAliveAgent() = default;

    // The peer's ping with its payload (valid only during the call), to be answered by a pong.
    virtual void onPing(const uint8_t* data, uint64_t length) = 0;
    // The peer's pong.
    virtual void onPong(const uint8_t* data, uint64_t length) = 0;
    // Queues a ping of this side's own.
    virtual QDResult sendPing() = 0;
};

using IWebSocketKeepAliveAgentPtr = std::shared_ptr<IWebSocketKeepAliveAgent>;

}  // namespace sockets::jinet
