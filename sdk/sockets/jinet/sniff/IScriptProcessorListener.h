// What a proxy-script processor tells the party that runs it: that it started, every proxy the
// script names with the level delta of the way it was found, and that it completed. Held weakly by
// the processor; scheduler thread of the discovery run only.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JProxyHostPort.h"

namespace sockets::jinet {

class IScriptProcessorListener {
public:
    virtual ~IScriptProcessorListener() = default;

    virtual void handleScriptStarted() = 0;
    // The processor is done; it names no further proxy.
    virtual void handleScriptCompleted() = 0;
    // A proxy the script names; delta is added to the level of the script's rank.
    virtual void handleScriptProxy(const JProxyHostPort& proxy, int32_t delta) = 0;
};

}  // namespace sockets::jinet
