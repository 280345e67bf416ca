// A WebSocket socket provider over a list of equivalent server addresses: the socket it hands out
// has passed the WebSocket handshake with the texts, fields and framing options it was made with.
// Index as for the HTTPS provider. On the caller's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/ISocketConnectListener.h"
#include "sockets/jinet/connect/ISocketConnector.h"
#include "sockets/jinet/connect/IWebSocketHandshakeAdvisoryListener.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class IWebSocketSocketProvider {
public:
    virtual ~IWebSocketSocketProvider() = default;
    // Starts a connection on scheduler; listener hears how it ended, handshakeListener (may be
    // empty) every handshake response's fields. 2016 for an index past the list; 2000 with
    // connector, or why nothing was started.
    virtual QDResult connectToServer(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                     const ISocketConnectListenerPtr& listener,
                                     const IWebSocketHandshakeAdvisoryListenerPtr& handshakeListener,
                                     ISocketConnectorPtr& connector, int32_t index) = 0;
};

using IWebSocketSocketProviderPtr = std::shared_ptr<IWebSocketSocketProvider>;

}  // namespace sockets::jinet
