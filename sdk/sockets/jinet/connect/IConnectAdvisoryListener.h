// Told besides the owner how a fail-over connect run ended: the winner, or that the run gave up
// (every address failed, or its time ran out; not an authentication failure). On the run's
// scheduler thread; not owned by the coordinator.
#pragma once

#include <cstdint>

#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class IConnectAdvisoryListener {
public:
    virtual ~IConnectAdvisoryListener() = default;
    virtual void handleConnectSucceeded(uint32_t index, const jscheduler::JSocketPtr& socket) = 0;
    virtual void handleConnectFailed() = 0;
};

}  // namespace sockets::jinet
