// The services of reusing a connection made elsewhere: the JEDI direct spec-provider creator, its
// protocol objects preferring the imitation TLS connector, and the reuse socket-provider creator.
#pragma once

#include "sockets/jinet/protocol/JProtocolInstallerBase.h"

namespace sockets::jinet {

class JReuseInstaller : public JProtocolInstallerBase {
protected:
    TInstallerRows rows() const override;
};

}  // namespace sockets::jinet
