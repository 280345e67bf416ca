// A socket provider for one target: every connection goes to that target by the connection spec its
// connection-spec provider gives. The asynchronous connect runs on the caller's scheduler thread; the
// blocking one runs a private scheduler on the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/ISocketConnectListener.h"
#include "sockets/jinet/connect/ISocketConnector.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class ISimpleSocketProvider {
public:
    virtual ~ISimpleSocketProvider() = default;
    // Waits for the connection on the calling thread: 2000 with socket, the failure's code, or
    // 2028 when cancel (may be null; set by another thread) was set before it connected.
    virtual QDResult connect(uint32_t timeoutMs, jscheduler::JSocketPtr& socket,
                             const std::atomic<bool>* cancel) = 0;
    // Starts a connection on scheduler; listener hears how it ended. 2000 with connector, or why
    // nothing was started.
    virtual QDResult connectAsync(jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                  const ISocketConnectListenerPtr& listener,
                                  ISocketConnectorPtr& connector) = 0;
};

using ISimpleSocketProviderPtr = std::shared_ptr<ISimpleSocketProvider>;

}  // namespace sockets::jinet
