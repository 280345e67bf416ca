// An installer: a service with id 0 that, when installed into a host, makes and installs a set of
// other services. The host runs it at once and does not keep it.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IJInetServiceHost;

class IJInetInstallableService : public IJInetService {
public:
    // Installs this installer's services into host (never null); its result is the host's
    // answer to the installation of this installer.
    virtual QDResult install(IJInetServiceHost* host) = 0;
};

}  // namespace sockets::jinet
