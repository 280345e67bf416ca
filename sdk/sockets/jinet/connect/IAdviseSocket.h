// Told of the socket that an inner attempt connected, before the attempt reports its outcome; the
// authentication-resolving connector hears its winning stage's socket this way.
#pragma once

#include <cstdint>

#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class IAdviseSocket {
public:
    virtual ~IAdviseSocket() = default;
    virtual void adviseSocket(const jscheduler::JSocketPtr& socket, uint32_t index) = 0;
};

}  // namespace sockets::jinet
