// Hears that a proxy discovery run has ended (every task done, or its time-out). Scheduler thread
// of the run only.
#pragma once

namespace sockets::jinet {

class IProxyDiscoveryListener {
public:
    virtual ~IProxyDiscoveryListener() = default;

    virtual void proxyDiscoveryCompleted() = 0;
};

}  // namespace sockets::jinet
