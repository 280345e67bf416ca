// The client of a socket provider: hears once how its connection ended, the connected socket with
// the index of the address it reached, or the failure's code. On the scheduler thread the
// connection was started on; the provider's binder shares its ownership.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class ISocketConnectListener {
public:
    virtual ~ISocketConnectListener() = default;
    // The socket is the listener's from now on.
    virtual void handleConnected(const jscheduler::JSocketPtr& socket, uint32_t index) = 0;
    virtual void handleConnectFailed(QDResultCode code) = 0;
};

using ISocketConnectListenerPtr = std::shared_ptr<ISocketConnectListener>;

}  // namespace sockets::jinet
