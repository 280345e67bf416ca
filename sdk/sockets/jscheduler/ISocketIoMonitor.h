// An observer of one socket's life and traffic. The library holds no implementation: the socket
// creators obtain one per socket from the network configuration. The socket holds it by shared
// pointer and calls it on the socket's scheduler thread; a monitor set before the descriptor is made
// sees the bytes as they cross the descriptor, below any protocol filter pushed later.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"

namespace sockets::jscheduler {

class JSocketAddress;

class ISocketIoMonitor {
public:
    virtual ~ISocketIoMonitor() = default;

    // A descriptor is being prepared; also after a socket() call that failed.
    virtual void handleSocketCreated() = 0;
    virtual void handleConnecting(const JSocketAddress& address) = 0;
    virtual void handleConnected() = 0;
    // Before a live descriptor is closed or shut down.
    virtual void handleClosing() = 0;
    virtual void handleDataWritten(const uint8_t* data, uint64_t length) = 0;
    virtual void handleDataRead(const uint8_t* data, uint64_t length) = 0;
    // A send (receive) failed with the system error number and its text.
    virtual void handleWriteError(int error, const QDString& text) = 0;
    virtual void handleReadError(int error, const QDString& text) = 0;
};

}  // namespace sockets::jscheduler
