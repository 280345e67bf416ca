// The HTTPS protocol over one given connection spec (JExplicitSpecInstallerBase): spec-provider
// creators that hand out that spec instead of detecting one, and the HTTPS socket-provider creator;
// no WebSocket creator.
#pragma once

#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/protocol/JExplicitSpecInstallerBase.h"

namespace sockets::jinet {

class JHttpsInstallerExplicitSpec : public JExplicitSpecInstallerBase {
public:
    using JExplicitSpecInstallerBase::JExplicitSpecInstallerBase;

protected:
    TInstallerRows rows() const override;
};

}  // namespace sockets::jinet
