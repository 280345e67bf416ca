// The queue of what reads of a WebSocket socket return, filled by the input pipeline: data, then
// the error (or the peer's close) that ended the input, which stays at the front for every later
// read. Owned by the input driver; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

class IWebSocketInputDataSource {
public:
    IWebSocketInputDataSource() = default;
    IWebSocketInputDataSource(const IWebSocketInputDataSource&) = delete;
    IWebSocketInputDataSource& operator=(const IWebSocketInputDataSource&) = delete;
    virtual ~IWebSocketInputDataSource() = default;

    // True while the queue holds an entry (data or the end of the input).
    virtual bool hasData() = 0;
    // Copies queued bytes into buffer (size bytes of room), count receiving how many: 2024 when
    // nothing is queued; the queued error, every time once it is at the front.
    virtual QDResult read(uint8_t* buffer, uint64_t size, uint64_t* count) = 0;
    // Ends the input at once: queued data is dropped, and reads return the error already queued,
    // else 2020 "Socket shutdown for read".
    virtual void shutdownInput() = 0;
    // Drops the data queued before the first error entry, which stays: that error with "Error
    // returned", or 2024 when none is queued.
    virtual QDResult discardData() = 0;
};

using IWebSocketInputDataSourcePtr = std::shared_ptr<IWebSocketInputDataSource>;

}  // namespace sockets::jinet
