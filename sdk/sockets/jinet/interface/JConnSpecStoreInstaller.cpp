#include "sockets/jinet/interface/JConnSpecStoreInstaller.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

// Needs the configuration (401) and fails with eNotFound without it. Otherwise it builds a store,
// gives it the configuration, and installs it. The installer does not check for an existing store;
// a repeat is refused by installService.
QDResult JConnSpecStoreInstaller::install(IJInetServiceHost* host) {
    const auto config = std::dynamic_pointer_cast<JInetConfig>(host->getService(eServiceConfig));
    if (config == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    const JConnectionSpecStorePtr store(new (std::nothrow) JConnectionSpecStore());
    if (store == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    // Hands over the raw configuration, which the host keeps alive. setConfig also starts the
    // store's writer thread and migrates the legacy last-good entries.
    store->setConfig(config.get());
    QD_RETURN_IF_ERROR(host->installService(store));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
