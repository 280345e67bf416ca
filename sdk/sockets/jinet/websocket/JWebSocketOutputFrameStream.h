// The queue of a WebSocket connection's outgoing frames and their writer: frames are written to the
// layer below as far as it takes them, never waiting; what it does not take waits for write
// readiness, which the stream asks of the monitor exactly while frames wait. Order on the wire: the
// frame whose writing has begun is finished first, then a waiting pong, then a waiting ping, then
// the data queue (data frames and the close frame, first in, first out). A close frame, or a shut
// output, ends the queuing; once the queue is empty after the output was shut, the layer below's
// write side is shut down.
//
// Owns its frames and the monitor; shares the layer below. Owned by the WebSocket filter, the
// keep-alive agent and the shutdown handler. Used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketMonitor.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameStream.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameTarget.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jinet {

class JWebSocketOutputFrameStream : public IWebSocketOutputFrameStream,
                                    public IWebSocketOutputFrameTarget,
                                    public jscheduler::ISocketEvent {
public:
    explicit JWebSocketOutputFrameStream(IWebSocketMonitorPtr monitor);

    void setNext(const jscheduler::JSocketFilterPtr& next) override;
    // Once nothing is left, also tells the monitor that no write readiness is wanted.
    QDResult flush() override;
    QDResultCode hasPendingOutput() override;
    void shutdownOutput() override;

    // 2005 for a null frame; 2035 "!_hasCloseFrame" once a close frame was queued, else 2035
    // "!_isShutdown" once the output was shut down; else the outcome of sending.
    QDResult sendDataFrame(const JWebSocketFramePtr& frame) override;
    QDResult sendPingFrame(const JWebSocketFramePtr& frame) override;
    QDResult sendPongFrame(const JWebSocketFramePtr& frame) override;
    QDResult sendCloseFrame(const JWebSocketFramePtr& frame) override;

    // Write readiness: sends what can be sent; a failure is left for the next write or flush to meet.
    // Once nothing is left, write readiness is no longer asked for.
    void handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& socket, uint32_t events) override;

private:
    // The checks every queuing operation makes first.
    QDResult checkAccepting(const JWebSocketFramePtr& frame) const;
    // The current frame, then the pong and ping slots, then the data queue, each written until the
    // layer below takes no more; then, once the output is shut and the queue empty, the layer below's
    // write side is shut down. wroteAny is set when any byte was taken. A failure below other than
    // 2024 stops it, the frame then current keeping its unsent bytes.
    QDResult sendPending(bool& wroteAny);
    // sendPending for a caller that does not ask what was written.
    QDResult sendQueued();
    // The slot's frame, if any, becomes the current frame and is written.
    QDResult sendSlot(JWebSocketFramePtr& slot, bool& finished, bool& wroteAny);
    // Offers the current frame's bytes to the layer below: finished when it took them all; otherwise
    // the bytes not taken stay as the current frame and write readiness is asked for.
    QDResult writeCurrent(bool& finished, bool& wroteAny);
    // No frame waits, none is partly written.
    bool isEmpty() const;

    IWebSocketMonitorPtr _monitor;              // write readiness and the keep-alive timer
    bool _hasCloseFrame = false;                // a close frame is queued (or sent): nothing more is taken
    bool _isShutdown = false;                   // the output is shut: nothing more is taken
    jscheduler::JSocketFilterPtr _next;         // the layer below; null until setNext
    std::deque<JWebSocketFramePtr> _dataQueue;  // data frames and the close frame, oldest first
    JWebSocketFramePtr _pingSlot;               // the ping waiting to be sent; null when none
    JWebSocketFramePtr _pongSlot;               // the pong waiting to be sent; null when none
    JWebSocketFramePtr _current;  // exactly the unsent bytes of the frame being written; null when none
};

}  // namespace sockets::jinet
