// Where the direct proxy sniffers report the proxies they find: the resolver of a discovery run, which
// looks each distinct proxy up once and passes it on. Scheduler thread of the run only.
#pragma once

#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/interface/JDetectionFlags.h"

namespace sockets::jinet {

class IProxyResolver {
public:
    virtual ~IProxyResolver() = default;

    // One proxy, with the rank its source gives it and the source's flags; a proxy reported again
    // merges rank and flags with what was reported before.
    virtual void addProxy(const JProxyHostPort& proxy, const JSpecRank& rank,
                          const JDetectionFlags& flags) = 0;
};

}  // namespace sockets::jinet
