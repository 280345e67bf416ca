// HTTPS (protocol 3, "HTTPS"): the shared connection plans, always ended by the TLS connector.
// Immutable; any thread.
#pragma once

#include "sockets/jinet/protocol/JInetProtocolBase.h"

namespace sockets::jinet {

class JInetProtocolHttps : public JInetProtocolBase {
public:
    JInetProtocolHttps();

    // The shared plan for types 1, 2, 4, 8 and 32, then "SSL" (the real connector unless only the
    // imitation one is installed). 4002 for any other type; otherwise the builder's check, so a
    // plan without its TLS connector fails with 4003.
    QDResult compileSpec(const JPlanBuilder& builder) override;
};

}  // namespace sockets::jinet
