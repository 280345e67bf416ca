// The input driver of stream mode: reads return the payload bytes of the data frames as one
// continuous stream without message boundaries, a read gathering bytes across frames until its
// buffer is full or nothing more can be read without waiting. Pipeline: frame parser, frame
// dispatcher, data collector. Made by create, owned by the WebSocket filter; used on the socket's
// scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketKeepAliveAgent.h"
#include "sockets/jinet/websocket/IWebSocketShutdownHandler.h"
#include "sockets/jinet/websocket/JWebSocketInputDriverBase.h"

namespace sockets::jinet {

class JWebSocketInputStreamDriver : public JWebSocketInputDriverBase {
public:
    // The driver and its pipeline: the data collector, the dispatcher (collector as error handler
    // and data frame handler, the keep-alive agent, the shutdown handler held weakly), the parser
    // (binary flag) and the driver. 2004 "Error returned" when anything cannot be allocated, out then
    // untouched.
    static QDResult create(bool binary, const IWebSocketKeepAliveAgentPtr& keepAliveAgent,
                           const IWebSocketShutdownHandlerPtr& shutdownHandler,
                           IWebSocketInputDriverPtr& out);

    // For create alone.
    using JWebSocketInputDriverBase::JWebSocketInputDriverBase;

    // Fills buffer from the queued data, reading below whenever the queue runs dry; the payload of a
    // large frame that fits in what is left of buffer is received there in place. 2000 with count
    // once any byte was copied (a failure met after that waits for the next read); otherwise 2024
    // when nothing can be read now, or the failure.
    QDResult read(uint8_t* buffer, uint64_t size, uint64_t* count) override;
};

}  // namespace sockets::jinet
