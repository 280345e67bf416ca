/*
 * Keeps an ordered list of services. addService replaces a listed service with the same id in
 * place, but always appends installers (id eServiceInstaller). install hands the list to the host
 * front to back and stops at the first error.
 */
#include "sockets/jinet/interface/JSimpleServiceInstaller.h"

#include <algorithm>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

uint32_t JSimpleServiceInstaller::getServiceId() const {
    return eServiceInstaller;
}

QDResult JSimpleServiceInstaller::install(IJInetServiceHost* host) {
    QD_CHECK_PARAMETER(host != nullptr);
    for (const IJInetServicePtr& service : services_) {
        // Services installed before a failure stay installed; nothing is undone.
        QD_RETURN_IF_ERROR(host->installService(service));
    }
    return QDError::eNoError;
}

QDResult JSimpleServiceInstaller::addService(const IJInetServicePtr& service) {
    QD_CHECK_PARAMETER(service != nullptr);
    const uint32_t id = service->getServiceId();
    // Installers share id 0 and each has its own services to install, so they never replace.
    const auto sameId =
        id == eServiceInstaller
            ? services_.end()
            : std::find_if(services_.begin(), services_.end(),
                           [id](const IJInetServicePtr& listed) { return listed->getServiceId() == id; });
    // Replacing in place keeps the slot of the first service with that id, so install order
    // follows the first add.
    if (sameId != services_.end()) {
        *sameId = service;
    } else {
        services_.push_back(service);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
