// Builds the authentication provider and installs it in a network instance: a credentials store
// over the instance's configuration, loaded with the remembered credentials, the system
// credentials, and the NTLM then the Basic creator. Runs during bring-up, after the
// configuration's installer; keeps nothing.
#pragma once

#include "sockets/jinet/interface/JInetInstallableServiceBase.h"

namespace sockets::jinet {

class JAuthProviderInstaller : public JInetInstallableServiceBase {
public:
    // 2009 when the host has a provider already ("Authentication Provider service already
    // installed", warning); 2008 when it has no configuration (401), nothing installed; otherwise
    // the host's answer to installing the provider.
    QDResult install(IJInetServiceHost* host) override;
};

}  // namespace sockets::jinet
