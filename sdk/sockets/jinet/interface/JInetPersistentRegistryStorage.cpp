#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"

#include <new>

#include "qdrt/registry/QDEncryptedEntry.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

uint32_t JInetPersistentRegistryStorage::getServiceId() const {
    return eServicePersistentStorage;
}

std::shared_ptr<QDRegEntry> JInetPersistentRegistryStorage::openProtectedEntry(const QDString& path,
                                                                               const QDString& keyText,
                                                                               TEntry scope) {
    return std::shared_ptr<QDRegEntry>(new (std::nothrow) QDEncryptedEntry(path, keyText, scope));
}

}  // namespace sockets::jinet
