// The embedding product's configuration (service 202): where the network service keeps its
// persisted settings (registry path and storage scope) and the product's two switches. Installed
// before anything that reads the persisted layout and never changed afterwards.
#pragma once

#include <cstdint>

#include "qdrt/registry/QDRegEntry.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IJInetProductConfig : public IJInetService {
public:
    // The scope with which every settings entry of the layout is opened.
    virtual TEntry getStorageScope() const = 0;
    // A second scope value, kept for the product.
    virtual TEntry getSecondaryScope() const = 0;
    // The root of the persisted layout, such as "Software/Vantor/TestProduct".
    virtual QDString getRegistryPath() const = 0;
    // The root used by an earlier release, read as a fallback.
    virtual QDString getOldRegistryPath() const = 0;
    virtual QDString getWebAddress() const = 0;
    // The first switch, kept for the product.
    virtual bool getSwitchA() const = 0;
    // The second switch: connections to ports other than 443 are wrapped in TLS as well.
    virtual bool getSwitchB() const = 0;
};

using IJInetProductConfigPtr = std::shared_ptr<IJInetProductConfig>;

}  // namespace sockets::jinet
