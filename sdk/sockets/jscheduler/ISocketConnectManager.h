// Hands a protocol stage a connected socket, so that stages never create or connect sockets
// themselves: a stage calls connect with its scheduler and a listener and is told once, on that
// scheduler's thread, that the socket is connected or that connecting failed. The stages of one
// connection share one manager, which owns the socket.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/IAddressSource.h"
#include "sockets/jscheduler/ISocketConnectManagerListener.h"

namespace sockets::jscheduler {

class IScheduler;

class ISocketConnectManager {
public:
    virtual ~ISocketConnectManager() = default;

    // Where to connect: the source of the address and the port (host order).
    virtual void setTarget(const IAddressSourcePtr& source, uint16_t port) = 0;
    // Bits given to every socket the manager makes (JSocket::addFlags).
    virtual void addSocketFlags(uint32_t bits) = 0;
    // Connects, or reports the socket of an earlier connect; the listener is told on the
    // scheduler's thread, possibly inside this call.
    virtual void connect(IScheduler* scheduler,
                         const std::weak_ptr<ISocketConnectManagerListener>& listener) = 0;
    // Closes and drops the socket, if any.
    virtual void closeSocket() = 0;
    // Gives up: stops a look-up, stops watching the socket, closes and drops it; the listener is not
    // told.
    virtual void abort() = 0;
};

using ISocketConnectManagerPtr = std::shared_ptr<ISocketConnectManager>;

}  // namespace sockets::jscheduler
