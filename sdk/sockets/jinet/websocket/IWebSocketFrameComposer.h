// Turns payload into complete WebSocket frames as this side (the client) sends them: every frame
// masked with a fresh key. Each operation composes one whole frame into a store the caller gives;
// on failure that store holds an unusable partial frame that the caller drops. Used on the socket's
// scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

class QDMemStore;

namespace sockets::jinet {

class IWebSocketFrameComposer {
public:
    IWebSocketFrameComposer() = default;
    IWebSocketFrameComposer(const IWebSocketFrameComposer&) = delete;
    IWebSocketFrameComposer& operator=(const IWebSocketFrameComposer&) = delete;
    virtual ~IWebSocketFrameComposer() = default;

    // A text or binary frame (the composer's mode) of length bytes, FIN = final.
    virtual QDResult composeDataFrame(const uint8_t* data, uint64_t length, bool final,
                                      QDMemStore& frame) = 0;
    // A continuation frame of length bytes, FIN = final.
    virtual QDResult composeContinuationFrame(const uint8_t* data, uint64_t length, bool final,
                                              QDMemStore& frame) = 0;
    // A ping with FIN and 4 random payload bytes.
    virtual QDResult composePingFrame(QDMemStore& frame) = 0;
    // A pong with FIN carrying the given payload; 2005 for 126 bytes or more, nothing composed.
    virtual QDResult composePongFrame(const uint8_t* data, uint64_t len, QDMemStore& frame) = 0;
    // A close frame with FIN whose payload is the status code, 2 bytes big-endian, no reason text;
    // status 0 gives an empty payload.
    virtual QDResult composeCloseFrame(uint16_t statusCode, QDMemStore& frame) = 0;
};

using IWebSocketFrameComposerPtr = std::shared_ptr<IWebSocketFrameComposer>;

}  // namespace sockets::jinet
