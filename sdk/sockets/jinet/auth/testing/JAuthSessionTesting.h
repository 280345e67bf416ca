// Test helpers for the authentication sessions: a store holding credentials under a session's two
// keys, and a session made by an authenticator over it and started with a recording listener.
// For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/auth/IAuthSession.h"
#include "sockets/jinet/auth/JAuthFactoryBase.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JCredentialsTesting.h"
#include "sockets/jinet/auth/testing/JRecordingAuthListener.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jinet::testing {

// The proxy every session test authenticates to.
constexpr char kTestProxyId[] = "proxy.example : 8080";

// A store with the credentials under both keys of scheme and realm at the test proxy.
inline JCredentialsStorePtr storeWith(const char* scheme, const char* realm, const char* user,
                                      const char* password, const char* domain) {
    const auto store = std::make_shared<JCredentialsStore>();
    const JCredentialsKeyPair keys = makeCredentialsKeys(scheme, realm, kTestProxyId);
    JCredentialsStoreTestPeer::put(*store, keys.realmKey, makeEntry(user, password, domain, false));
    JCredentialsStoreTestPeer::put(*store, keys.proxyKey, makeEntry(user, password, domain, false));
    return store;
}

// A session of authenticator for the test proxy and challenge over source, started with listener
// on scheduler; null (a test failure) when the authenticator makes none.
inline IAuthSessionPtr startSession(const JAuthFactoryBasePtr& authenticator,
                                    const ICredentialsSourcePtr& source, const char* challenge,
                                    JRecordingAuthListener& listener, jscheduler::IScheduler& scheduler) {
    authenticator->setTarget(kTestProxyId, challenge);
    authenticator->setCredentialsSource(source);
    authenticator->setStatus(407);
    const IAuthSessionPtr session = authenticator->createSession();
    EXPECT_NE(session, nullptr);
    if (session != nullptr) {
        session->setListener(&listener);
        session->start(&scheduler, 1000, nullptr);
    }
    return session;
}

}  // namespace sockets::jinet::testing
