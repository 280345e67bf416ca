/*
 * Installs the network configuration on a host once: a host that already has one keeps it;
 * otherwise a new JInetConfig is made and handed to the host.
 */
#include "sockets/jinet/interface/JInetConfigInstaller.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

QDResult JInetConfigInstaller::install(IJInetServiceHost* host) {
    QD_CHECK_PARAMETER(host != nullptr);
    if (host->getService(eServiceConfig) != nullptr) {
        return QDError::eNoError;
    }
    // Allocation failure gives null here rather than an exception, and that becomes the error
    // result below.
    const std::shared_ptr<JInetConfig> config(new (std::nothrow) JInetConfig());
    if (config == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(installService(host, config, "JInet Configuration"));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
