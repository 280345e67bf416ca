// Ends a WebSocket connection from this side: close frames out, input and output shut. Referred to
// weakly by the input dispatcher, which asks it for a close frame when the peer breaks the
// protocol. Used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

namespace sockets::jinet {

class IWebSocketShutdownHandler {
public:
    IWebSocketShutdownHandler() = default;
    IWebSocketShutdownHandler(const IWebSocketShutdownHandler&) = delete;
    IWebSocketShutdownHandler& operator=(const IWebSocketShutdownHandler&) = delete;
    virtual ~IWebSocketShutdownHandler() = default;

    // Sends a normal close frame and closes the connection.
    virtual void close() = 0;
    // Shuts down the direction how (0 read, 1 write, 2 both), a close frame preceding the write side's.
    virtual void shutdown(int how) = 0;
    // Queues a close frame with statusCode and shuts the output down once it is written; failures
    // are not reported.
    virtual void closeWithStatus(uint16_t statusCode) = 0;
};

using IWebSocketShutdownHandlerPtr = std::shared_ptr<IWebSocketShutdownHandler>;

}  // namespace sockets::jinet
