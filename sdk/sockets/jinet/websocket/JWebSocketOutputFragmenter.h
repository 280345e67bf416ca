// The socket write of the WebSocket filter: each write becomes one message, cut into frames of at
// most kMaxFramePayload bytes (a data frame, then continuation frames, FIN on the last only) that are
// composed at once and handed to the frame target, which queues them. So a write never waits for the
// socket: it takes all its bytes unless composing or queuing fails.
//
// Shares the composer and the frame target (the output frame stream). Owned by the WebSocket
// filter; used on the socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketFrameComposer.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameTarget.h"

namespace sockets::jinet {

class JWebSocketOutputFragmenter {
public:
    // Payload bytes of one outgoing frame at most.
    static constexpr size_t kMaxFramePayload = 4096;

    JWebSocketOutputFragmenter(IWebSocketFrameComposerPtr composer, IWebSocketOutputFrameTargetPtr target);
    JWebSocketOutputFragmenter(const JWebSocketOutputFragmenter&) = delete;
    JWebSocketOutputFragmenter& operator=(const JWebSocketOutputFragmenter&) = delete;

    // Sends size bytes as one message; written (never null) counts the bytes handed on, all of them
    // on success. A write of 0 bytes sends one empty data frame. A failure of composing or of the
    // frame target ends the write: written then counts the frames handed on before it.
    QDResult write(const uint8_t* data, uint64_t size, uint64_t* written);

private:
    // Composes the frame of the chunk at data + offset (a data frame at offset 0, else a
    // continuation) and hands it on.
    QDResult sendChunk(const uint8_t* data, uint64_t size, uint64_t offset, uint64_t length);

    IWebSocketFrameComposerPtr _composer;    // masks every frame
    IWebSocketOutputFrameTargetPtr _target;  // queues and sends the frames
};

}  // namespace sockets::jinet
