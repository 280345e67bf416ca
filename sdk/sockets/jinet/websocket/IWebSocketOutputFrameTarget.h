// Takes composed WebSocket frames to be sent: data frames (and the close frame) in order, a ping and
// a pong each in a slot of their own that overtakes queued data. Each call also sends what the layer
// below takes at once. Implemented by the output frame stream; used by the fragmenter, the keep-alive
// agent and the shutdown handler on the socket's scheduler thread.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"

namespace sockets::jinet {

// One whole frame as it goes on the wire, made for it alone; the target keeps it until it is sent.
using JWebSocketFramePtr = std::shared_ptr<QDMemStore>;

class IWebSocketOutputFrameTarget {
public:
    IWebSocketOutputFrameTarget() = default;
    IWebSocketOutputFrameTarget(const IWebSocketOutputFrameTarget&) = delete;
    IWebSocketOutputFrameTarget& operator=(const IWebSocketOutputFrameTarget&) = delete;
    virtual ~IWebSocketOutputFrameTarget() = default;

    // Each of the four stores the frame, then sends what can be sent. 2035 once a close frame was
    // queued or the output was shut down (the frame is not stored); a failure of the layer below
    // other than 2024 (the frame then stays queued).

    // Behind the data frames already queued.
    virtual QDResult sendDataFrame(const JWebSocketFramePtr& frame) = 0;
    // Into the ping slot, dropping a ping still waiting there.
    virtual QDResult sendPingFrame(const JWebSocketFramePtr& frame) = 0;
    // Into the pong slot, dropping a pong still waiting there.
    virtual QDResult sendPongFrame(const JWebSocketFramePtr& frame) = 0;
    // Behind the data frames already queued; no frame is taken after it.
    virtual QDResult sendCloseFrame(const JWebSocketFramePtr& frame) = 0;
};

using IWebSocketOutputFrameTargetPtr = std::shared_ptr<IWebSocketOutputFrameTarget>;

}  // namespace sockets::jinet
