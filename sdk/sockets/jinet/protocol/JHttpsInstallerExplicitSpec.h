// The HTTPS protocol over one given connection spec: spec-provider creators that hand out that
// spec instead of detecting one, and the HTTPS socket-provider creator; no WebSocket creator.
// The public spec is converted once (its source becomes Manual) and that one JConnectionSpec is
// shared by the installer and every creator it makes.
#pragma once

#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/protocol/JProtocolInstallerBase.h"

namespace sockets::jinet {

class JHttpsInstallerExplicitSpec : public JProtocolInstallerBase {
public:
    explicit JHttpsInstallerExplicitSpec(const ConnectionSpec& spec);

    const JConnectionSpecPtr& getSpec() const { return spec_; }

protected:
    TInstallerRows rows() const override;

private:
    const JConnectionSpecPtr spec_;
};

}  // namespace sockets::jinet
