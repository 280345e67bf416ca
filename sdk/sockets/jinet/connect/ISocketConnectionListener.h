// What the owner of a connect coordinator hears of one run: the first connected socket, or one
// failure. On the scheduler thread the run was started on; the coordinator points at its listener
// without owning it.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class ISocketConnectionListener {
public:
    virtual ~ISocketConnectionListener() = default;
    // The attempt with this index connected; the socket is the listener's from now on.
    virtual void handleConnectionEstablished(const jscheduler::JSocketPtr& socket, int32_t index) = 0;
    // The run (index -1) or the attempt with this index failed with code.
    virtual void handleConnectionFailed(QDResultCode code, int32_t index) = 0;
};

}  // namespace sockets::jinet
