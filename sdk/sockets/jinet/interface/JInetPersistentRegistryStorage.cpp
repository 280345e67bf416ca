/*
 * Answers each open request with a new entry object built at call time over the settings store,
 * with nothing cached between calls; the service id is 406.
 */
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
    // Nothrow allocation yields a null pointer on failure, so the shared pointer comes back empty
    // instead of the call throwing.
    return std::shared_ptr<QDRegEntry>(new (std::nothrow) QDEncryptedEntry(path, keyText, scope));
}

std::shared_ptr<QDClearEntry> JInetPersistentRegistryStorage::openClearEntry(const QDString& path,
                                                                             TEntry scope) {
    return std::shared_ptr<QDClearEntry>(new (std::nothrow) QDClearEntry(path, scope));
}

}  // namespace sockets::jinet
