// UDP (protocol 2, "UDP"): a direct UDP connection and the UDP probe, nothing through proxies.
// Immutable; any thread.
#pragma once

#include "sockets/jinet/protocol/JInetProtocolBase.h"

namespace sockets::jinet {

class JInetProtocolUdp : public JInetProtocolBase {
public:
    JInetProtocolUdp();

    // The UDP plan for types 1 and 32; 4002 for any other type, nothing added; otherwise the
    // builder's check.
    QDResult compileSpec(const JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
