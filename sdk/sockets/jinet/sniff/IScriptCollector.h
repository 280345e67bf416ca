// Where the script sniffers report the proxy scripts they find: the script collector of a discovery
// run, which fetches and evaluates each script once. Scheduler thread of the run only.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/JSpecRank.h"

namespace sockets::jinet {

class IScriptCollector {
public:
    virtual ~IScriptCollector() = default;

    // One script's address, with the rank its source gives it and the source flag (the first word of
    // the detection flags).
    virtual void addScript(const QDString& url, const JSpecRank& rank, uint32_t sourceFlags) = 0;
};

}  // namespace sockets::jinet
