/*
 * Installs an installer's rows into the host in table order, leaving ids the host already holds
 * alone and returning at the first failing row.
 */
#include "sockets/jinet/protocol/JProtocolInstallerBase.h"

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"

namespace sockets::jinet {

QDResult JProtocolInstallerBase::install(IJInetServiceHost* host) {
    QD_CHECK_PARAMETER(host != nullptr);
    // rows() builds the table once per call, and each free row's create then makes a new service.
    for (const JInstallerRow& row : rows()) {
        // Checked here rather than left to installService, which would log "already installed".
        if (host->getService(row.id) != nullptr) {
            continue;
        }
        const IJInetServicePtr service = row.create();
        if (service == nullptr) {
            return QD_ERROR_OCCURRED(QDError::eNoMemory);
        }
        QD_RETURN_IF_ERROR(installService(host, service, row.name));
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
