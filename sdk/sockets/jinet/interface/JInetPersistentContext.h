// The persisted layout of the network service: the persistent storage and the product
// configuration, held by the network configuration, turned into the settings entries every reader
// and writer opens. Both members are filled as services 406 and 202 are installed; the context
// keeps no entry open.
#pragma once

#include <memory>

#include "qdrt/registry/QDRegEntry.h"
#include "sockets/jinet/interface/IJInetPersistentStorage.h"
#include "sockets/jinet/interface/IJInetProductConfig.h"

namespace sockets::jinet {

class JInetPersistentContext {
public:
    void setStorage(const IJInetPersistentStoragePtr& storage) { storage_ = storage; }
    void setProductConfig(const IJInetProductConfigPtr& productConfig) { productConfig_ = productConfig; }

    // The protected entry at the registry path followed by "/AuthInfo", under the machine-bound
    // key and the storage scope: the stored proxy credentials. Empty without storage or product
    // configuration, or when the storage cannot open it.
    std::shared_ptr<QDRegEntry> openAuthInfoEntry() const;

private:
    IJInetPersistentStoragePtr storage_;    // empty until service 406 is installed
    IJInetProductConfigPtr productConfig_;  // empty until service 202 is installed
};

}  // namespace sockets::jinet
