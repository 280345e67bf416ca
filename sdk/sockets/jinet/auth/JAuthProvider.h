// The authentication provider (service 402 of a network instance): owns the proxy credentials
// store (user credentials), the system credentials (logon credentials) and the authenticator
// creators in the order their schemes are preferred, and makes the authenticator of a connection
// spec's authentication. Built and filled by JAuthProviderInstaller during bring-up, then only
// read, from any scheduler thread, without a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sockets/jinet/auth/IAuthFactoryCreator.h"
#include "sockets/jinet/auth/ICredentialsSource.h"
#include "sockets/jinet/auth/IUserCredentialsStore.h"
#include "sockets/jinet/auth/JAuthFactoryBase.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class JAuthProvider : public IJInetService {
public:
    // 402.
    uint32_t getServiceId() const override;

    const IUserCredentialsStorePtr& getCredentialsStore() const { return credentialsStore_; }
    const ICredentialsSourcePtr& getSystemCredentials() const { return systemCredentials_; }
    void setCredentialsStore(const IUserCredentialsStorePtr& store) { credentialsStore_ = store; }
    void setSystemCredentials(const ICredentialsSourcePtr& source) { systemCredentials_ = source; }

    // In order of preference.
    const std::vector<IAuthFactoryCreatorPtr>& getFactoryCreators() const { return creators_; }
    // Appends: the creator is preferred least.
    void addFactoryCreator(const IAuthFactoryCreatorPtr& creator) { creators_.push_back(creator); }

    // An authenticator of the first creator of scheme whose credential kinds share a bit with
    // kind, its source the credentials store for kind 2 (user), the system credentials for kind 1
    // (logon), none for any other kind. Empty when no creator fits. Its target and status are the
    // caller's to set.
    JAuthFactoryBasePtr createAuthenticator(uint32_t scheme, uint32_t kind) const;

private:
    IUserCredentialsStorePtr credentialsStore_;     // empty until set
    ICredentialsSourcePtr systemCredentials_;       // empty until set
    std::vector<IAuthFactoryCreatorPtr> creators_;  // in order of preference
};

using JAuthProviderPtr = std::shared_ptr<JAuthProvider>;

}  // namespace sockets::jinet
