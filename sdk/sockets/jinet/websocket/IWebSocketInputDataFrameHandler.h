// Takes the payload of received data frames in order and tracks whether a fragmented message is
// open. A payload is kept by sharing its block (moved in, since it comes by value), never by holding
// its pointer alone; one received in place has no block and is taken by the read it came for.
// Owned by the frame dispatcher; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/JWebSocketPayload.h"

namespace sockets::jinet {

class IWebSocketInputDataFrameHandler {
public:
    IWebSocketInputDataFrameHandler() = default;
    IWebSocketInputDataFrameHandler(const IWebSocketInputDataFrameHandler&) = delete;
    IWebSocketInputDataFrameHandler& operator=(const IWebSocketInputDataFrameHandler&) = delete;
    virtual ~IWebSocketInputDataFrameHandler() = default;

    // The first frame of a message (the only one when final). 2035 while a fragmented message is
    // open: the frame is dropped.
    virtual QDResult addDataFrame(JWebSocketPayload payload, bool final) = 0;
    // A further frame of the open message (the last when final). 2035 when none is open: the frame
    // is dropped.
    virtual QDResult addContinuationFrame(JWebSocketPayload payload, bool final) = 0;
};

using IWebSocketInputDataFrameHandlerPtr = std::shared_ptr<IWebSocketInputDataFrameHandler>;

}  // namespace sockets::jinet
