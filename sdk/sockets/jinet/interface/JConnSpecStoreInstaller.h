// Installs the connection-spec store (404) over the host's configuration (401), which it needs and
// which the default installer set installs first.
#pragma once

#include "sockets/jinet/interface/JInetInstallableServiceBase.h"

namespace sockets::jinet {

class JConnSpecStoreInstaller : public JInetInstallableServiceBase {
public:
    // 2008 without a configuration, 2004 when the store cannot be allocated; else the host's
    // answer to installing a new store, whose legacy entries have been migrated.
    QDResult install(IJInetServiceHost* host) override;
};

}  // namespace sockets::jinet
