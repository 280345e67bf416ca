// Test helper: an authentication provider whose credentials store holds Basic credentials "user"
// and "secret" for a realm at the proxy of a spec, under both keys a request looks them up by.
#pragma once

#include <memory>

#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JCredentialsTesting.h"
#include "sockets/jinet/connect/JConnectionSpec.h"

namespace qdtest {

inline sockets::jinet::JAuthProviderPtr providerWith(const char* realm,
                                                     const sockets::jinet::JConnectionSpec& spec) {
    const auto store = std::make_shared<sockets::jinet::JCredentialsStore>();
    const sockets::jinet::JCredentialsKeyPair keys =
        sockets::jinet::makeCredentialsKeys("Basic", QDString(realm), spec.proxy.toIdString());
    for (const auto& key : {keys.realmKey, keys.proxyKey}) {
        sockets::jinet::JCredentialsStoreTestPeer::put(
            *store, key, sockets::jinet::testing::makeEntry("user", "secret", "", false));
    }
    const auto provider = std::make_shared<sockets::jinet::JAuthProvider>();
    provider->setCredentialsStore(store);
    provider->addFactoryCreator(std::make_shared<sockets::jinet::JBasicAuthFactoryCreator>());
    return provider;
}

}  // namespace qdtest
