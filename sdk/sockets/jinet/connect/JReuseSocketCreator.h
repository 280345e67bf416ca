// The creator of stream sockets that leave from the local address and port of an existing socket:
// each new socket has reuse-port and is bound to that address, so a connection made from it shares
// the existing socket's local end. Linux allows the bind only when the existing socket has
// reuse-port as well (and belongs to the same user). Remembers the address, not the socket.
#pragma once

#include "sockets/jinet/connect/JTcpSocketCreator.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketAddress.h"

namespace sockets::jinet {

class JReuseSocketCreator : public JTcpSocketCreator {
public:
    // Takes existing's local address and port now.
    explicit JReuseSocketCreator(const jscheduler::JSocketPtr& existing);

    // The family argument is not used: a socket of the remembered address's family, bound to it;
    // empty when the base makes none or the bind fails (the socket it had made is released).
    jscheduler::JSocketPtr createSocket(int family) override;

private:
    const jscheduler::JSocketAddress localAddress_;  // the existing socket's local end; empty if it had none
};

}  // namespace sockets::jinet
