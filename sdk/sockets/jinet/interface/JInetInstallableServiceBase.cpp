/*
 * Puts a service into a host with log lines around it, refusing one whose id the host already
 * answers for.
 */
#include "sockets/jinet/interface/JInetInstallableServiceBase.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

uint32_t JInetInstallableServiceBase::getServiceId() const {
    return eServiceInstaller;
}

QDResult JInetInstallableServiceBase::installService(IJInetServiceHost* host, const IJInetServicePtr& service,
                                                     const char* name) {
    QD_CHECK_PARAMETER(host != nullptr);
    QD_CHECK_PARAMETER(service != nullptr);
    // The host is asked for the id before anything else, so a duplicate is reported and refused
    // with 2009 without the host's own installation ever running.
    if (host->getService(service->getServiceId()) != nullptr) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Service %s already installed", name);
        return QD_ERROR_OCCURRED(QDError::eExists);
    }
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Installing service %s", name);
    // The host's result is passed through as it is. The only addition on failure is the warning
    // line, and the result is wrapped as a returned error.
    const QDResult installed = host->installService(service);
    if (installed._isQDResultError()) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "Failed to install service %s", name);
        return QD_ERROR_RETURNED(installed);
    }
    return installed;
}

}  // namespace sockets::jinet
