// The product configuration as a plain set of values given at construction and never changed.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/interface/IJInetProductConfig.h"

namespace sockets::jinet {

class JInetProductConfig : public IJInetProductConfig {
public:
    // The three texts are copied; null texts give empty ones.
    JInetProductConfig(TEntry storageScope, TEntry secondaryScope, const char* registryPath,
                       const char* oldRegistryPath, const char* webAddress, bool switchA, bool switchB);

    uint32_t getServiceId() const override;
    TEntry getStorageScope() const override { return storageScope_; }
    TEntry getSecondaryScope() const override { return secondaryScope_; }
    QDString getRegistryPath() const override { return registryPath_; }
    QDString getOldRegistryPath() const override { return oldRegistryPath_; }
    QDString getWebAddress() const override { return webAddress_; }
    bool getSwitchA() const override { return switchA_; }
    bool getSwitchB() const override { return switchB_; }

private:
    const TEntry storageScope_;
    const TEntry secondaryScope_;
    const QDString registryPath_;
    const QDString oldRegistryPath_;
    const QDString webAddress_;
    const bool switchA_;
    const bool switchB_;
};

}  // namespace sockets::jinet
