#include "sockets/jinet/interface/JConnSpecMonitorInstaller.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JConnSpecMonitorHost.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

// Installs a new connection-spec monitor host, wired to whatever store (404) and authentication
// provider (402) the host offers. A missing service, or one of another type, casts to empty, and
// the monitor host accepts empties. Any failure from installService is passed back to the caller
// unchanged.
QDResult JConnSpecMonitorInstaller::install(IJInetServiceHost* host) {
    // A second host would take the store's listener from the installed one.
    if (host->getService(eServiceConnSpecMonitorHost) != nullptr) {
        // Refused before anything is built, so the installed host keeps the store's listener slot.
        return QD_ERROR_OCCURRED(QDError::eExists);
    }
    const auto store =
        std::dynamic_pointer_cast<JConnectionSpecStore>(host->getService(eServiceConnSpecStore));
    const auto provider = std::dynamic_pointer_cast<JAuthProvider>(host->getService(eServiceAuthProvider));
    const JConnSpecMonitorHostPtr monitorHost(new (std::nothrow) JConnSpecMonitorHost());
    if (monitorHost == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    // Wired before installation, so the host is already listening once installed.
    monitorHost->setStoreAndAuthProvider(store, provider);
    QD_RETURN_IF_ERROR(host->installService(monitorHost));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
