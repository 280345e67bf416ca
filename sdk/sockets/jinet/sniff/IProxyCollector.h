// Where a proxy resolver reports the proxies it has looked up: the discovery run's proxy collector,
// or a manual detection task. Scheduler thread of the run only.
#pragma once

#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/interface/JDetectionFlags.h"

namespace sockets::jinet {

class IProxyCollector {
public:
    virtual ~IProxyCollector() = default;

    // A proxy whose look-up found an address, with the rank and flags of the report.
    virtual void addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                          const JDetectionFlags& flags) = 0;
    // A proxy whose look-up found nothing, or whose host is neither a name nor an address: it is
    // dropped, and a collector that waits for it can stop waiting. Told again for each later report
    // of the same proxy.
    virtual void proxyUnresolved(const JProxyHostPort& /*proxy*/) {}
};

}  // namespace sockets::jinet
