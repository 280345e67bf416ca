// An HTTPS socket provider over a list of equivalent server addresses, remembering the one that
// connected last. Index -1 lets the provider choose (the last good address, else the whole list);
// 0 or more asks for that address alone. On the caller's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/ISocketConnectListener.h"
#include "sockets/jinet/connect/ISocketConnector.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class IHttpsSocketProvider {
public:
    virtual ~IHttpsSocketProvider() = default;
    // Starts a connection on scheduler; listener hears how it ended. 2016 for an index past the
    // list; 2000 with connector, or why nothing was started.
    virtual QDResult connectToServer(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                     const ISocketConnectListenerPtr& listener,
                                     ISocketConnectorPtr& connector, int32_t index) = 0;
};

using IHttpsSocketProviderPtr = std::shared_ptr<IHttpsSocketProvider>;

}  // namespace sockets::jinet
