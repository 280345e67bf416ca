// Test access to a JSocket's descriptor. For test programs only; on the socket's thread.
#pragma once

#include "sockets/jscheduler/JSocket.h"

namespace sockets::jscheduler {

class JSocketTestPeer {
public:
    // Makes the socket use another descriptor number (the caller moved the descriptor there, with
    // dup2, and closed the old number).
    static void moveDescriptor(JSocket& socket, int descriptor) { socket.descriptor_ = descriptor; }
};

}  // namespace sockets::jscheduler
