// The HTTPS protocol's services: the detecting and the direct spec-provider creators, and the HTTPS
// and WebSocket socket-provider creators. Installed into instance 0 at start-up.
#pragma once

#include "sockets/jinet/protocol/JProtocolInstallerBase.h"

namespace sockets::jinet {

class JHttpsInstaller : public JProtocolInstallerBase {
protected:
    TInstallerRows rows() const override;
};

}  // namespace sockets::jinet
