// The read side of the WebSocket filter: reads the layer below, parses the frames and answers the
// socket's reads, as whole messages or as a byte stream depending on the driver. Frames are parsed
// only while the socket's user reads. Owned by the filter; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jinet {

class IWebSocketInputDriver {
public:
    IWebSocketInputDriver() = default;
    IWebSocketInputDriver(const IWebSocketInputDriver&) = delete;
    IWebSocketInputDriver& operator=(const IWebSocketInputDriver&) = delete;
    virtual ~IWebSocketInputDriver() = default;

    // The layer the driver reads; required before the first read.
    virtual void setNext(const jscheduler::JSocketFilterPtr& next) = 0;
    // The socket's read: up to size bytes into buffer, count (never null) receiving how many.
    // 2024 while nothing can be read without waiting; the end of the input (the peer's close as
    // 2014 "Socket closed", a refused frame, a shutdown, the stream's end without a close frame as
    // 2013) on this and every later read once the data before it is read; a failure of the layer
    // below other than 2024 and 2014 as it is.
    virtual QDResult read(uint8_t* buffer, uint64_t size, uint64_t* count) = 0;
    // Ends the input at once (IWebSocketInputDataSource::shutdownInput).
    virtual void shutdownInput() = 0;
    // For a connection this side is closing: reads and drops whatever data arrives, until the end
    // of the input. 2024 while it has not come; else the end (the peer's close as 2014 "Socket
    // closed", a refused frame, the abnormal end) with "Error returned", or a failure of the layer
    // below other than 2024 as it is.
    virtual QDResult discardInput() = 0;
};

using IWebSocketInputDriverPtr = std::shared_ptr<IWebSocketInputDriver>;

}  // namespace sockets::jinet
