// The JEDI protocol over one given connection spec: spec-provider creators that hand out that spec
// instead of detecting one, each given the low byte of preferImitationTls for its JEDI protocol
// objects, and the socket-provider creators of the JEDI installer (JExplicitSpecInstallerBase).
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/protocol/JExplicitSpecInstallerBase.h"

namespace sockets::jinet {

class JJediInstallerExplicitSpec : public JExplicitSpecInstallerBase {
public:
    // Keeps only the low byte of preferImitationTls: 0x100 prefers nothing.
    JJediInstallerExplicitSpec(const ConnectionSpec& spec, uint32_t preferImitationTls);

    uint32_t getPreferImitationTls() const { return preferImitationTls_; }

protected:
    TInstallerRows rows() const override;

private:
    const uint32_t preferImitationTls_;
};

}  // namespace sockets::jinet
