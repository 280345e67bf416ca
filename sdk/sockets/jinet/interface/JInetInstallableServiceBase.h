// The base of the network service's installers: id 0, and the one way they put a service into a
// host, with its log lines, so that every installer reports its services alike.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/IJInetInstallableService.h"

namespace sockets::jinet {

class IJInetServiceHost;

class JInetInstallableServiceBase : public IJInetInstallableService {
public:
    uint32_t getServiceId() const override;

    // Installs service into host under the display name used in the log. When the host already
    // has a service of that id: "Service %s already installed" (information) and 2009, the host
    // unchanged. Otherwise "Installing service %s" (information), the host's installation, and
    // on its failure "Failed to install service %s" (warning); the host's result is returned.
    static QDResult installService(IJInetServiceHost* host, const IJInetServicePtr& service,
                                   const char* name);
};

}  // namespace sockets::jinet
