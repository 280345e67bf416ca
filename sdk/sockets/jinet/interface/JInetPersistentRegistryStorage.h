// The persistent storage over the settings store; it keeps no state of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/interface/IJInetPersistentStorage.h"

namespace sockets::jinet {

class JInetPersistentRegistryStorage : public IJInetPersistentStorage {
public:
    uint32_t getServiceId() const override;
    // A QDEncryptedEntry; empty when it cannot be allocated.
    std::shared_ptr<QDRegEntry> openProtectedEntry(const QDString& path, const QDString& keyText,
                                                   TEntry scope) override;
    // A QDClearEntry; empty when it cannot be allocated.
    std::shared_ptr<QDClearEntry> openClearEntry(const QDString& path, TEntry scope) override;
};

}  // namespace sockets::jinet
