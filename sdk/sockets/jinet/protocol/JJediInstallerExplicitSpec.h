// The JEDI protocol over one given connection spec: spec-provider creators that hand out that spec
// instead of detecting one, each given the low byte of preferImitationTls for its JEDI protocol
// objects, and the socket-provider creators of the JEDI installer. The public spec is converted
// once (its source becomes Manual) and that one JConnectionSpec is shared by the installer and
// every creator it makes.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/protocol/JProtocolInstallerBase.h"

namespace sockets::jinet {

class JJediInstallerExplicitSpec : public JProtocolInstallerBase {
public:
    // Keeps only the low byte of preferImitationTls: 0x100 prefers nothing.
    JJediInstallerExplicitSpec(const ConnectionSpec& spec, uint32_t preferImitationTls);

    const JConnectionSpecPtr& getSpec() const { return spec_; }
    uint32_t getPreferImitationTls() const { return preferImitationTls_; }

protected:
    TInstallerRows rows() const override;

private:
    const JConnectionSpecPtr spec_;
    const uint32_t preferImitationTls_;
};

}  // namespace sockets::jinet
