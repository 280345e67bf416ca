// Receives the frames the frame parser cuts from the server's bytes, each checked, and the parser's
// refusals. A data payload comes by value, so that a handler keeps it by moving its share of the
// block along; the pointers of pings and pongs point into the parser's buffer and are valid only
// during the call. Owned by the parser (shared); called on the socket's scheduler thread, never from
// inside another call of the same handler.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/JWebSocketPayload.h"

namespace sockets::jinet {

class IWebSocketInputFrameHandler {
public:
    IWebSocketInputFrameHandler() = default;
    IWebSocketInputFrameHandler(const IWebSocketInputFrameHandler&) = delete;
    IWebSocketInputFrameHandler& operator=(const IWebSocketInputFrameHandler&) = delete;
    virtual ~IWebSocketInputFrameHandler() = default;

    // A text or binary frame (whichever the connection accepts); final is its FIN bit.
    virtual void onDataFrame(JWebSocketPayload payload, bool final) = 0;
    virtual void onContinuationFrame(JWebSocketPayload payload, bool final) = 0;
    virtual void onPingFrame(const uint8_t* data, uint64_t length) = 0;
    virtual void onPongFrame(const uint8_t* data, uint64_t length) = 0;
    // The peer's close frame: its status (kWebSocketCloseNoStatus when it carried none) and the
    // result it stands for (webSocketCloseReason).
    virtual void onCloseFrame(uint16_t statusCode, const QDResult& reason) = 0;
    // A refused frame that calls for a close frame with closeCode.
    virtual void onProtocolViolation(uint16_t closeCode, const QDResult& error) = 0;
    // Any other refusal or failure.
    virtual void onError(const QDResult& error) = 0;
};

using IWebSocketInputFrameHandlerPtr = std::shared_ptr<IWebSocketInputFrameHandler>;

}  // namespace sockets::jinet
