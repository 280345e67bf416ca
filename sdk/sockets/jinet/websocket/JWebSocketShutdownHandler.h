// Ends a WebSocket connection from this side. closeWithStatus is what the input pipeline asks for
// when the peer closes (the answering close frame) or breaks the protocol (a close frame with the
// refusal's code): a close frame with the status, then the output shut, so that the write side of
// the socket is shut down once the close frame and everything before it are written, while reads go
// on. A connection sends one close frame at most: a later one is refused by the output frame stream.
//
// close is the socket's close done the WebSocket way (RFC 6455, sections 5.5.1 and 7.1.1): a close
// frame with status 1000, then, while the socket's user monitors the socket, a wait for the end of
// the input (the peer's close frame, a refused frame or the stream's end) of at most
// kCloseWaitMs, during which data that arrives is dropped and the user hears nothing more; the
// layer below is closed when the wait ends. Without a scheduler to wait on, when the input has ended
// already, or on a second close, the layer below is closed at once. shutdown is the socket's
// shutdown done the same way (a normal close frame before the write side's). The WebSocket filter
// sends the socket's close here; its shutdown goes straight to the layer below.
//
// Shares the output frame stream (as stream and as frame target), the composer, the monitor, the
// layer below and the input driver; held weakly by the input dispatcher, whose driver it holds.
// While it waits, the scheduler holds the socket (and so its filter chain and this handler) through
// the registration. Always owned through a shared pointer (its timer refers to it weakly). Owned by
// the WebSocket filter; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketFrameComposer.h"
#include "sockets/jinet/websocket/IWebSocketInputDriver.h"
#include "sockets/jinet/websocket/IWebSocketMonitor.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameStream.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameTarget.h"
#include "sockets/jinet/websocket/IWebSocketShutdownHandler.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JSocketFilter.h"
#include "sockets/jscheduler/JTimeoutHelperLightT.h"

namespace sockets::jinet {

class JWebSocketShutdownHandler : public IWebSocketShutdownHandler,
                                  public jscheduler::ISocketEvent,
                                  public jscheduler::JTimeoutHelperLightT<JWebSocketShutdownHandler>,
                                  public std::enable_shared_from_this<JWebSocketShutdownHandler> {
public:
    // Status of the close frame of a normal close (RFC 6455, section 7.4.1).
    static constexpr uint16_t kNormalCloseStatus = 1000;
    // The longest wait for the peer's close frame once this side has sent its own, in ms: the
    // keep-alive interval, within which a live peer has always answered.
    static constexpr uint32_t kCloseWaitMs = 30000;

    JWebSocketShutdownHandler(IWebSocketOutputFrameStreamPtr stream, IWebSocketOutputFrameTargetPtr target,
                              IWebSocketFrameComposerPtr composer, IWebSocketMonitorPtr monitor);
    ~JWebSocketShutdownHandler() override;

    // A close frame with status 1000 (unless one went out already), then the wait described above,
    // or the layer below closed at once. Needs setNext, and setInputDriver for the wait.
    void close() override;
    // how 1 (write) or 2 (both): a close frame with status 1000 queued (failure ignored) and the
    // output shut. how 0 (read) or 2: the input ended at once (IWebSocketInputDriver::shutdownInput)
    // and the layer below's read side shut down. Needs setNext, and setInputDriver for how 0 or 2.
    void shutdown(int how) override;
    // A close frame with statusCode (0: without a status) queued (a failure ignored: the output is
    // shut all the same), the output shut, and, when the frame was queued, as much written as the
    // socket takes, so that the write side is shut down at once when the socket takes it all.
    void closeWithStatus(uint16_t statusCode) override;

    // Whether close was called.
    bool isClosing() const { return _closing; }
    // While closing: read readiness, on which the input is read and dropped until its end.
    void handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& socket, uint32_t events) override;

    // The layer below the WebSocket filter.
    void setNext(const jscheduler::JSocketFilterPtr& next);
    // The driver of the connection's input, which ends with a shutdown of the read side.
    void setInputDriver(const IWebSocketInputDriverPtr& driver);

private:
    // The wait ran out: the peer never answered.
    void _onTimeout() override;
    // A new close frame with statusCode handed to the frame target.
    QDResult queueCloseFrame(uint16_t statusCode);
    // Whether the input has ended; data read on the way is dropped.
    bool inputEnded();
    // Ends the wait: the layer below closed, the registration withdrawn. The withdrawal may let the
    // scheduler release the socket, which may take this handler and its monitor with it; nothing is
    // touched after it but what the call holds.
    void drop();

    IWebSocketOutputFrameStreamPtr _stream;        // its output is shut
    IWebSocketOutputFrameTargetPtr _target;        // the same object: queues the close frame
    IWebSocketFrameComposerPtr _composer;          // composes the close frame
    IWebSocketMonitorPtr _monitor;                 // the socket's registration with the scheduler
    jscheduler::JSocketFilterPtr _next;            // the layer below; null until setNext
    IWebSocketInputDriverPtr _inputDriver;         // null until setInputDriver
    jscheduler::IScheduler* _scheduler = nullptr;  // what the wait runs on; null when not waiting
    bool _closing = false;                         // close was called
    bool _dropped = false;                         // the layer below was closed
};

}  // namespace sockets::jinet
