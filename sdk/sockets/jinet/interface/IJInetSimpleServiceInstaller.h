// An installer that holds a list of services and installs them in list order; the embedding
// product adds or replaces services in it before it is installed.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/IJInetInstallableService.h"

namespace sockets::jinet {

class IJInetSimpleServiceInstaller : public IJInetInstallableService {
public:
    // Replaces, in place, the listed service of the same id when service is no installer (id not
    // 0); otherwise appends it. 2000.
    virtual QDResult addService(const IJInetServicePtr& service) = 0;
};

using IJInetSimpleServiceInstallerPtr = std::shared_ptr<IJInetSimpleServiceInstaller>;

}  // namespace sockets::jinet
