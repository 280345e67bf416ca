// The installer of the address resolver: makes a JAddressResolver and installs it into the
// instance, whose configuration keeps it as service 408. Holds nothing.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/JInetInstallableServiceBase.h"

namespace sockets::jinet {

class JAddressResolverInstaller : public JInetInstallableServiceBase {
public:
    // The host's answer to the installation; 2004 when the resolver cannot be allocated.
    QDResult install(IJInetServiceHost* host) override;
};

}  // namespace sockets::jinet
