// The JEDI protocol's services: the detecting, cached and direct spec-provider creators, handed the
// low byte of preferImitationTls for the JEDI protocol objects they make, and the JEDI, probe and
// fast-failover socket-provider creators. Installed into instance 0 at start-up.
#pragma once

#include <cstdint>

#include "sockets/jinet/protocol/JProtocolInstallerBase.h"

namespace sockets::jinet {

class JJediInstaller : public JProtocolInstallerBase {
public:
    // Keeps only the low byte of preferImitationTls: 0x100 prefers nothing.
    explicit JJediInstaller(uint32_t preferImitationTls);

    uint32_t getPreferImitationTls() const { return preferImitationTls_; }

    // The spec-provider rows followed by the socket-provider creators' rows, which the explicit
    // JEDI installer shares.
    static TInstallerRows withSocketProviderRows(TInstallerRows specProviderRows);

protected:
    TInstallerRows rows() const override;

private:
    const uint32_t preferImitationTls_;
};

}  // namespace sockets::jinet
