// Where the startup detector reads the one persisted connection spec it tries: the last good connection spec
// of the protocol, or its first manual entry.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JPersistSpec.h"

namespace sockets::jinet {

class IStartupDetectSource {
public:
    virtual ~IStartupDetectSource() = default;

    // True with the connection spec read into out; false when there is none.
    virtual bool readSpec(JPersistSpec& out) = 0;
    // The first detection-flags word of the candidate: the letter of this source.
    virtual uint32_t getSourceFlags() const = 0;
};

}  // namespace sockets::jinet
