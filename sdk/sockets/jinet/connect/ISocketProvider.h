// A JEDI or UDP socket provider over a list of equivalent server addresses, remembering the one
// that connected last. Index -1 lets the provider choose (the last good address, else the whole
// list); 0 or more asks for that address alone. The asynchronous connect runs on the caller's
// scheduler thread; the blocking one runs a private scheduler on the calling thread.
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

class ISocketProvider {
public:
    virtual ~ISocketProvider() = default;
    // Waits for the connection on the calling thread: 2000 with socket and, when connectedIndex is
    // given, the address's index; the failure's code; 2028 when cancel (may be null; set by
    // another thread) was set before it connected.
    virtual QDResult connect(uint32_t timeoutMs, bool forSsl, bool reusePort, jscheduler::JSocketPtr& socket,
                             int32_t index, uint32_t* connectedIndex, const std::atomic<bool>* cancel) = 0;
    // Starts a connection on scheduler; listener hears how it ended. 2016 for an index past the
    // list; 2000 with connector, or why nothing was started.
    virtual QDResult connectToServer(jscheduler::IScheduler* scheduler, uint32_t timeoutMs, bool forSsl,
                                     bool reusePort, const ISocketConnectListenerPtr& listener,
                                     ISocketConnectorPtr& connector, int32_t index) = 0;
    // The next connectToServer asks for a connection spec for the address at index after a possible
    // name-resolution failure; consumed by it.
    virtual void setRetryIndex(int32_t index) = 0;
};

using ISocketProviderPtr = std::shared_ptr<ISocketProvider>;

}  // namespace sockets::jinet
