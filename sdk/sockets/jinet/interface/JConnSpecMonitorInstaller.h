// Installs the connection-spec monitor host (405) over the host's store (404) and authentication
// provider (402), either of which may be missing.
#pragma once

#include "sockets/jinet/interface/JInetInstallableServiceBase.h"

namespace sockets::jinet {

class JConnSpecMonitorInstaller : public JInetInstallableServiceBase {
public:
    // 2009 when the host has a monitor host already, 2004 when one cannot be allocated; else the
    // host's answer to installing a new one.
    QDResult install(IJInetServiceHost* host) override;
};

}  // namespace sockets::jinet
