// The party a connect manager tells how its connect ended: once per attempt, on the scheduler
// thread of the attempt. Implemented by the protocol stages; the manager holds it weakly, so a stage
// that has gone is not told.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jscheduler {

class ISocketConnectManagerListener {
public:
    virtual ~ISocketConnectManagerListener() = default;

    // The socket is connected. The manager keeps it too; the stage usually keeps its own pointer.
    virtual void handleSocketConnected(const JSocketPtr& socket) = 0;
    // Connecting failed; result says why.
    virtual void handleSocketConnectFailed(const QDResult& result) = 0;
};

}  // namespace sockets::jscheduler
