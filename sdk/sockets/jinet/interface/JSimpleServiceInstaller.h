// The list installer: services installed into a host in list order, the first failure stopping the
// run. The default installer set of every instance is one; the embedding product replaces entries
// in it (its own product configuration) before it is installed. Not for use by several threads at
// once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/IJInetSimpleServiceInstaller.h"

namespace sockets::jinet {

class JSimpleServiceInstaller : public IJInetSimpleServiceInstaller {
public:
    // 0: an installer.
    uint32_t getServiceId() const override;
    // Installs the listed services into host front to back and stops at the first failure, whose
    // result it returns; those installed before it stay. 2000 when all succeeded or none is listed.
    QDResult install(IJInetServiceHost* host) override;
    // 2005 for an empty service.
    QDResult addService(const IJInetServicePtr& service) override;

private:
    std::vector<IJInetServicePtr> services_;  // never an empty entry
};

using JSimpleServiceInstallerPtr = std::shared_ptr<JSimpleServiceInstaller>;

}  // namespace sockets::jinet
