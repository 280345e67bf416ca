// Ends a WebSocket connection from this side. closeWithStatus is what the input pipeline asks for
// when the peer breaks the protocol: a close frame with the status, then the output shut, so that the
// write side of the socket is shut down once the close frame and everything before it are written,
// while reads go on. close and shutdown are the socket's close and shutdown done the WebSocket way (a
// normal close frame first); the WebSocket filter sends the socket's own close and shutdown straight
// to the layer below instead, so only a caller of this handler reaches them.
//
// Shares the output frame stream (as stream and as frame target), the composer, the layer below and
// the input driver; held weakly by the input dispatcher, whose driver it holds. Owned by the
// WebSocket filter; used on the socket's scheduler thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketFrameComposer.h"
#include "sockets/jinet/websocket/IWebSocketInputDriver.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameStream.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameTarget.h"
#include "sockets/jinet/websocket/IWebSocketShutdownHandler.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jinet {

class JWebSocketShutdownHandler : public IWebSocketShutdownHandler {
public:
    // Status of the close frame of a normal close (RFC 6455, section 7.4.1).
    static constexpr uint16_t kNormalCloseStatus = 1000;

    JWebSocketShutdownHandler(IWebSocketOutputFrameStreamPtr stream, IWebSocketOutputFrameTargetPtr target,
                              IWebSocketFrameComposerPtr composer);

    // Queues a close frame with status 1000 (a failure ignored: the socket closes anyway), then
    // closes the layer below. Needs setNext.
    void close() override;
    // how 1 (write) or 2 (both): a close frame with status 1000 queued (failure ignored) and the
    // output shut. how 0 (read) or 2: the input ended at once (IWebSocketInputDriver::shutdownInput)
    // and the layer below's read side shut down. Needs setNext, and setInputDriver for how 0 or 2.
    void shutdown(int how) override;
    // A close frame with statusCode queued (a failure ignored: the output is shut all the same), then
    // the output shut.
    void closeWithStatus(uint16_t statusCode) override;

    // The layer below the WebSocket filter.
    void setNext(const jscheduler::JSocketFilterPtr& next);
    // The driver of the connection's input, which ends with a shutdown of the read side.
    void setInputDriver(const IWebSocketInputDriverPtr& driver);

private:
    // A new close frame with statusCode handed to the frame target.
    QDResult queueCloseFrame(uint16_t statusCode);

    IWebSocketOutputFrameStreamPtr _stream;  // its output is shut
    IWebSocketOutputFrameTargetPtr _target;  // the same object: queues the close frame
    IWebSocketFrameComposerPtr _composer;    // composes the close frame
    jscheduler::JSocketFilterPtr _next;      // the layer below; null until setNext
    IWebSocketInputDriverPtr _inputDriver;   // null until setInputDriver
};

}  // namespace sockets::jinet
