// The frame handler of the input pipeline: sends the parser's data frames to the data frame
// handler, pings and pongs to the keep-alive agent, the peer's close and every failure to the error
// handler (which queues them behind the data), and asks the shutdown handler for a close frame (RFC
// 6455, sections 5.5.1 and 7.1.7): one echoing the status of the peer's close frame, and one with
// the refusal's code when the peer breaks the protocol (the parser's refusals, fragments out of
// order: 1002; a joined message over its cap: 1009). The first of these ends the input: frames the
// parser still hands over afterwards (it learns only of its own refusals) are ignored, so nothing
// is delivered, answered or asked for twice.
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
    // its cap (2011) also asks for a close frame with 1009, fragments out of order (2035) with 1002.
    void onDataFrame(JWebSocketPayload payload, bool final) override;
    void onContinuationFrame(JWebSocketPayload payload, bool final) override;
    void onPingFrame(const uint8_t* data, uint64_t length) override;
    void onPongFrame(const uint8_t* data, uint64_t length) override;
    // Reports the close, then asks the shutdown handler (when it still exists) for the answering
    // close frame, which carries the same status (none when the peer gave none).
    void onCloseFrame(uint16_t statusCode, const QDResult& reason) override;
    // Reports the error, then asks the shutdown handler (when it still exists) for a close frame.
    void onProtocolViolation(uint16_t closeCode, const QDResult& error) override;
    void onError(const QDResult& error) override;

private:
    // The data frame handler's answer: nothing on success, else reported.
    void handleDataFrameResult(const QDResult& added);
    // A close frame with the status, from the shutdown handler when it still exists.
    void askForCloseFrame(uint16_t statusCode);

    IWebSocketInputErrorHandlerPtr _errorHandler;               // queues the input's end
    IWebSocketKeepAliveAgentPtr _keepAliveAgent;                // answers pings
    IWebSocketInputDataFrameHandlerPtr _dataFrameHandler;       // takes data frames
    std::weak_ptr<IWebSocketShutdownHandler> _shutdownHandler;  // sends close frames; may be gone
    bool _ended = false;  // the input's end (close, violation, error) was reported: the rest is ignored
};

}  // namespace sockets::jinet
