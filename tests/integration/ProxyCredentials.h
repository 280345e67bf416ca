// Test helper for the proxy daemons' tests: an authentication provider that answers a proxy's
// Basic challenge with stored credentials, as if the user had typed them before. For the
// integration tests only; one thread.
#pragma once

#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JCredentialsTesting.h"
#include "sockets/jinet/connect/JConnectionSpec.h"

namespace qdtest {

// A provider with the Basic creator whose store holds "user" and password for realm at the connection
// spec's proxy.
inline sockets::jinet::JAuthProviderPtr providerWith(const char* realm,
                                                     const sockets::jinet::JConnectionSpec& spec,
                                                     const char* password = "secret") {
    const auto store = std::make_shared<sockets::jinet::JCredentialsStore>();
    const sockets::jinet::JCredentialsKeyPair keys =
        sockets::jinet::makeCredentialsKeys("Basic", QDString(realm), spec.proxy.toIdString());
    for (const auto& key : {keys.realmKey, keys.proxyKey}) {
        sockets::jinet::JCredentialsStoreTestPeer::put(
            *store, key, sockets::jinet::testing::makeEntry("user", password, "", false));
    }
    const auto provider = std::make_shared<sockets::jinet::JAuthProvider>();
    provider->setCredentialsStore(store);
    provider->addFactoryCreator(std::make_shared<sockets::jinet::JBasicAuthFactoryCreator>());
    return provider;
}

}  // namespace qdtest
