// The installer of the TLS connector factory: once per instance it loads the root certificates
// compiled into the library, makes the TLS link's client context manager over them and installs a
// JSslConnectorFactory holding it as service 122 ("SSL factory"). Holds nothing.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/JInetInstallableServiceBase.h"

namespace sockets::jinet {

class JSslInstaller : public JInetInstallableServiceBase {
public:
    // 2000 at once when service 122 is installed already. Otherwise the certificate loader's
    // failure (logged as a warning), the context manager's failure, 2004 when the factory cannot be
    // allocated, or the host's answer to its installation; every failure with "Error returned" and
    // nothing installed.
    QDResult install(IJInetServiceHost* host) override;
};

}  // namespace sockets::jinet
