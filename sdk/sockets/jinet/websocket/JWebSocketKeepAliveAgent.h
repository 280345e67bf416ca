// The control frames of this side of a WebSocket connection: answers each ping of the peer with a
// pong carrying the same payload, ignores the peer's pongs, and sends the pings the monitor's
// keep-alive timer asks for. Nothing here ever closes the connection.
//
// Owns the composer and the frame target (the output frame stream), both shared. Owned by the input
// dispatcher, and referred to weakly by the monitor. Used on the socket's scheduler thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketFrameComposer.h"
#include "sockets/jinet/websocket/IWebSocketKeepAliveAgent.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameTarget.h"

namespace sockets::jinet {

class JWebSocketKeepAliveAgent : public IWebSocketKeepAliveAgent {
public:
    explicit JWebSocketKeepAliveAgent(IWebSocketFrameComposerPtr composer);

    // A pong with the same payload into the frame target's pong slot; a failure is not reported.
    void onPing(const uint8_t* data, uint64_t length) override;
    // Nothing: pongs only show that the peer is there, which nothing here asks.
    void onPong(const uint8_t* data, uint64_t length) override;
    // A ping with 4 random payload bytes into the frame target's ping slot: composing's or the
    // target's failure. 2035 before setFrameTarget.
    QDResult sendPing() override;

    // Where pings and pongs go; made after the agent, since the stream's monitor refers to the agent.
    void setFrameTarget(const IWebSocketOutputFrameTargetPtr& target);

private:
    // A pong with the payload into the frame target's pong slot.
    QDResult sendPong(const uint8_t* data, uint64_t length);

    IWebSocketFrameComposerPtr _composer;    // composes pings and pongs
    IWebSocketOutputFrameTargetPtr _target;  // null until setFrameTarget
};

}  // namespace sockets::jinet
