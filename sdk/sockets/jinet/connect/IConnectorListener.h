// What the owner of a connector hears of one attempt: at most one of these per IConnector::connect,
// on the scheduler thread given to it, with the index given to IConnector::init. The connector
// points at its listener without owning it; the listener outlives the attempt.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class IConnectorListener {
public:
    virtual ~IConnectorListener() = default;

    // The attempt connected; the socket is the caller's from now on.
    virtual void handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) = 0;
    // The attempt failed; also when its plan could not be built or started (then inside connect).
    virtual void handleConnectFailed(uint32_t index, const QDResult& cause) = 0;
    // The attempt ended because its owner cancelled it.
    virtual void handleConnectCancelled(uint32_t index) = 0;
    // The attempt's overall time-out passed.
    virtual void handleConnectTimeout(uint32_t index) = 0;
};

}  // namespace sockets::jinet
