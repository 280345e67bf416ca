// The installer of the network configuration: makes a JInetConfig and installs it as service 401
// ("JInet Configuration") unless the host has one. Runs first in every instance's installer set,
// since most services need the configuration. Holds nothing.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/JInetInstallableServiceBase.h"

namespace sockets::jinet {

class JInetConfigInstaller : public JInetInstallableServiceBase {
public:
    // 2000 at once, the host unchanged, when it has a configuration already; otherwise the host's
    // answer to the installation (a failure logged by the installing operation), 2004 when the
    // configuration cannot be allocated.
    QDResult install(IJInetServiceHost* host) override;
};

}  // namespace sockets::jinet
