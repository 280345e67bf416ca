// The process-wide auth configuration: whether persisted states carry the access token, and the
// crypto agent of persisted bytes. The one instance lives in g_AuthConfig from createInstance to
// destroyInstance (HttpAuthProvider::initialize and terminate); authorizers read it once, when
// they are built. No lock: the flag is atomic, and the agent and g_AuthConfig are read and
// replaced with the atomic shared_ptr functions, so every operation is safe on any thread.
#pragma once

#include <atomic>

#include "comm/oauth/config/IAuthConfigSetup.h"
#include "comm/oauth/state/IPersistCryptoAgent.h"
#include "qdrt/core/QDResult.h"

namespace comm::http::auth {

class AuthConfiguration : public IAuthConfigSetup {
public:
    // A new configuration (flag true, no agent) in g_AuthConfig; while one exists, 2035 with the
    // parameter-check text for "g_AuthConfig.get() == nullptr", and that one stays as it is.
    static QDResult createInstance();
    // Empties g_AuthConfig; holders of the configuration keep it until they let it go.
    static void destroyInstance();
    // A copy of g_AuthConfig; empty when there is none.
    static IAuthConfigSetupPtr getInstance();

    bool getPersistAccessToken() override;
    // A copy of the pointer; empty until an agent is installed.
    IPersistCryptoAgentPtr getPersistCryptoAgent() override;
    void setPersistAccessToken(bool persistAccessToken) override;
    void setPersistCryptoAgent(const IPersistCryptoAgentPtr& agent) override;

private:
    std::atomic<bool> persistAccessToken_{true};
    // Empty until installed; shared with the authorizers built since. Touched only through
    // std::atomic_load and std::atomic_store.
    IPersistCryptoAgentPtr persistCryptoAgent_;
};

}  // namespace comm::http::auth
