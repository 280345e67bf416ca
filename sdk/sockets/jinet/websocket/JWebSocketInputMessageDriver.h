// The input driver of message mode: every read returns exactly one whole message (all its
// fragments joined), or nothing. Pipeline: frame parser, frame dispatcher, defragmenter, message
// collector. Made by create, owned by the WebSocket filter; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketKeepAliveAgent.h"
#include "sockets/jinet/websocket/IWebSocketShutdownHandler.h"
#include "sockets/jinet/websocket/JWebSocketInputDriverBase.h"

namespace sockets::jinet {

class JWebSocketInputMessageDriver : public JWebSocketInputDriverBase {
public:
    // The driver and its pipeline: the message collector, the defragmenter over it, the dispatcher
    // (collector as error handler, the keep-alive agent, the defragmenter, the shutdown handler held
    // weakly), the parser (binary flag) and the driver. 2004 "Error returned" when anything cannot be
    // allocated, out then untouched.
    static QDResult create(bool binary, const IWebSocketKeepAliveAgentPtr& keepAliveAgent,
                           const IWebSocketShutdownHandlerPtr& shutdownHandler,
                           IWebSocketInputDriverPtr& out);

    // For create alone.
    using JWebSocketInputDriverBase::JWebSocketInputDriverBase;

    // Reads below until a message or the input's end is queued, then returns the front entry: 2000
    // with the message; 2033 "Insufficient buffer for the next message" with count its length (it
    // stays queued); 2024 when the layer below has nothing more now.
    QDResult read(uint8_t* buffer, uint64_t size, uint64_t* count) override;
};

}  // namespace sockets::jinet
