// The write side of the WebSocket filter below the fragmenter: the queued frames and the layer they
// are written to. The filter's flush and pending-output answers come from here. Owned by the
// WebSocket filter (and shared by the shutdown handler); used on the socket's scheduler thread.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jinet {

class IWebSocketOutputFrameStream {
public:
    IWebSocketOutputFrameStream() = default;
    IWebSocketOutputFrameStream(const IWebSocketOutputFrameStream&) = delete;
    IWebSocketOutputFrameStream& operator=(const IWebSocketOutputFrameStream&) = delete;
    virtual ~IWebSocketOutputFrameStream() = default;

    // The layer frames are written to; required before the first frame is queued.
    virtual void setNext(const jscheduler::JSocketFilterPtr& next) = 0;
    // Sends what the layer below takes: 1502 when nothing is left, 1501 when part of it left during
    // this call, 1500 when nothing did; a failure of the layer below other than 2024.
    virtual QDResult flush() = 0;
    // 1001 while any frame waits (or is partly written), else 1000.
    virtual QDResultCode hasPendingOutput() = 0;
    // Refuses every later frame; the frames queued still go out, then the write side of the layer
    // below is shut down.
    virtual void shutdownOutput() = 0;
};

using IWebSocketOutputFrameStreamPtr = std::shared_ptr<IWebSocketOutputFrameStream>;

}  // namespace sockets::jinet
