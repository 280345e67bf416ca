// The frame handler of the input pipeline: sends the parser's data frames to the data frame
// handler, pings and pongs to the keep-alive agent, the peer's close and every failure to the error
// handler (which queues them behind the data), and asks the shutdown handler for a close frame when
// the peer breaks the protocol: a frame of the kind not accepted (1003), or a joined message over
// its cap (1009).
//
// Known gap: the peer's close frame is not answered with a close frame of this side; the input just
// ends with it.
//
// Owns the data frame handler and the error handler (in stream mode one collector in both roles),
// shares the keep-alive agent and refers to the shutdown handler weakly, since the shutdown handler
// holds the input driver that owns this dispatcher. Owned by the frame parser; used on the socket's
// scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketInputDataFrameHandler.h"
#include "sockets/jinet/websocket/IWebSocketInputErrorHandler.h"
#include "sockets/jinet/websocket/IWebSocketInputFrameHandler.h"
#include "sockets/jinet/websocket/IWebSocketKeepAliveAgent.h"
#include "sockets/jinet/websocket/IWebSocketShutdownHandler.h"

namespace sockets::jinet {

class JWebSocketInputFrameDispatcher : public IWebSocketInputFrameHandler {
public:
    JWebSocketInputFrameDispatcher(IWebSocketInputErrorHandlerPtr errorHandler,
                                   IWebSocketKeepAliveAgentPtr keepAliveAgent,
                                   IWebSocketInputDataFrameHandlerPtr dataFrameHandler,
                                   std::weak_ptr<IWebSocketShutdownHandler> shutdownHandler);

    // A failure of the data frame handler is reported with "Error occurred" added; a message over
    // its cap (2011) also asks for a close frame with 1009.
    void onDataFrame(const uint8_t* data, uint64_t length, bool final) override;
    void onContinuationFrame(const uint8_t* data, uint64_t length, bool final) override;
    void onPingFrame(const uint8_t* data, uint64_t length) override;
    void onPongFrame(const uint8_t* data, uint64_t length) override;
    void onCloseFrame(const QDResult& reason) override;
    // Reports the error, then asks the shutdown handler (when it still exists) for a close frame.
    void onProtocolViolation(uint16_t closeCode, const QDResult& error) override;
    void onError(const QDResult& error) override;

private:
    // The data frame handler's answer: nothing on success, else reported.
    void handleDataFrameResult(const QDResult& added);

    IWebSocketInputErrorHandlerPtr _errorHandler;               // queues the input's end
    IWebSocketKeepAliveAgentPtr _keepAliveAgent;                // answers pings
    IWebSocketInputDataFrameHandlerPtr _dataFrameHandler;       // takes data frames
    std::weak_ptr<IWebSocketShutdownHandler> _shutdownHandler;  // sends close frames; may be gone
};

}  // namespace sockets::jinet
