// The frame composer of the WebSocket client: every frame is masked with a key of 4 bytes drawn
// from the random-data function, a new key per frame (RFC 6455, section 5.3). Data frames are text
// or binary as fixed at construction. Owns its random-data function; used on the socket's
// scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketFrameComposer.h"

class QDMemBlock;

namespace sockets::jinet {

// Writes count random bytes at the start of the block (generateWebSocketRandomData in service).
using JWebSocketRandomDataFunction = std::function<QDResult(size_t count, QDMemBlock& block)>;

class JWebSocketFrameComposer : public IWebSocketFrameComposer {
public:
    // binary: data frames are binary (opcode 2), else text (opcode 1).
    JWebSocketFrameComposer(bool binary, JWebSocketRandomDataFunction randomData);

    // Each composes one frame into frame: the header from offset 0, then the masked payload, the
    // frame's capacity set to length + 14 first so that the block is allocated once. A failure of
    // the random-data function, the capacity or the writer is handed up.
    QDResult composeDataFrame(const uint8_t* data, uint64_t length, bool final, QDMemStore& frame) override;
    QDResult composeContinuationFrame(const uint8_t* data, uint64_t length, bool final,
                                      QDMemStore& frame) override;
    QDResult composePingFrame(QDMemStore& frame) override;
    QDResult composePongFrame(const uint8_t* data, uint64_t len, QDMemStore& frame) override;
    QDResult composeCloseFrame(uint16_t statusCode, QDMemStore& frame) override;

private:
    // The steps every operation shares: a fresh key, the header, the masked payload.
    QDResult composeFrame(const uint8_t* data, uint64_t length, bool final, uint8_t opcode,
                          QDMemStore& frame);
    // The four key bytes, wire order, most significant first.
    QDResult drawMaskingKey(uint32_t& key);
    // count bytes from the random-data function at the start of bytes; 2035 when it gave fewer.
    QDResult drawRandomBytes(size_t count, QDMemBlock& bytes);

    bool _binary;                              // data frames are binary, else text
    JWebSocketRandomDataFunction _randomData;  // source of keys and ping payloads
};

}  // namespace sockets::jinet
