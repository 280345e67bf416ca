// A protocol's view for ordering candidates before verification: how much it wants each
// connection spec tried first. Protocol objects keep no changing state, so any thread may ask.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jinet/protocol/IJInetProtocolAttributes.h"

namespace sockets::jinet {

class ISpecRanker : public IJInetProtocolAttributes {
public:
    // The verification priority of the candidate, higher first; all ones when the protocol does
    // not rank it.
    virtual uint32_t rankSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) const = 0;
};

}  // namespace sockets::jinet
