// Receives, one by one in index order, the manual connection entries of a protocol that the
// connection-spec store finds in the settings.
#pragma once

#include "sockets/jinet/connect/JPersistSpec.h"

namespace sockets::jinet {

class IPersistSpecProcessor {
public:
    virtual ~IPersistSpecProcessor() = default;

    virtual void processSpec(const JPersistSpec& spec) = 0;
};

}  // namespace sockets::jinet
