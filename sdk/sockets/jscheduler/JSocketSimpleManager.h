// The connect manager of a connection that exists already: it hands its socket to every stage that
// asks, at once, for stages that run on an established connection. Shares the socket with its
// owner, who closes it; used on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jscheduler {

class JSocketSimpleManager : public ISocketConnectManager {
public:
    JSocketSimpleManager() = default;

    void setSocket(JSocketPtr socket) { socket_ = std::move(socket); }

    // Nothing: the target is the socket's.
    void setTarget(const IAddressSourcePtr& source, uint16_t port) override;
    // Nothing: the socket is made already.
    void addSocketFlags(uint32_t bits) override;
    // Tells a live listener handleSocketConnected with the socket (empty when none was set), inside
    // this call.
    void connect(IScheduler* scheduler,
                 const std::weak_ptr<ISocketConnectManagerListener>& listener) override;
    // Nothing: the socket's owner closes it.
    void closeSocket() override {}
    void abort() override {}

private:
    JSocketPtr socket_;  // shared with its owner; may be empty
};

}  // namespace sockets::jscheduler
