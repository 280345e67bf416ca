// Makes the sockets of connection attempts: a fresh socket of the family asked for, with the
// options of the connection layer set and its I/O wait time kNoWait (poll mode). Implemented by the
// connection core's socket creators; shared by the connect managers that use it.
#pragma once

#include "sockets/jscheduler/JSocket.h"

namespace sockets::jscheduler {

class IJSocketCreator {
public:
    virtual ~IJSocketCreator() = default;

    // A new socket of the family (AF_INET or AF_INET6) with a descriptor; empty when none could be
    // made.
    virtual JSocketPtr createSocket(int family) = 0;
};

}  // namespace sockets::jscheduler
