/*
 * Checks createAuthFactoryForSpec against a provider built the way the helper below builds it.
 * Only a 407 on connection type 2 or 8 yields an authenticator. That authenticator carries the
 * spec's scheme, status, proxy id and challenge, and the provider's store. A creator must also fit
 * both the scheme and the credential kind, and a null provider yields nothing.
 */
#include "sockets/jinet/auth/JSpecAuthFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sockets/jinet/auth/JAuthFactoryBase.h"
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/JQdNtlmAuthFactoryCreator.h"

namespace sockets::jinet {
namespace {

// A provider as the installer makes it, without settings.
JAuthProviderPtr provider() {
    const auto made = std::make_shared<JAuthProvider>();
    // The authenticator's credentials source is expected to be this very store (checked by pointer
    // below).
    made->setCredentialsStore(std::make_shared<JCredentialsStore>());
    // The two creators registered here decide which scheme and kind pairs the second test expects
    // to succeed.
    made->addFactoryCreator(std::make_shared<JQdNtlmAuthFactoryCreator>());
    made->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    return made;
}

JAuthInfo authInfo(uint32_t status, uint32_t scheme, uint32_t kind, const char* challenge) {
    JAuthInfo info;
    info.status = status;
    info.scheme = scheme;
    info.credentialKind = kind;
    info.challenge = challenge;
    return info;
}

TEST(createAuthFactoryForSpec, AnswersOnlyAProxysChallengeOnAPathThroughAnHttpProxy) {
    const JAuthProviderPtr auth = provider();
    // The grid crosses a server's 401, a failure and no status with types other than 2 and 8, so
    // exactly two of the 24 combinations expect an authenticator.
    for (const uint32_t status : {0u, 401u, 407u, 500u}) {
        for (const uint32_t type : {0u, 1u, 2u, 4u, 8u, 32u}) {
            SCOPED_TRACE("status " + std::to_string(status) + ", type " + std::to_string(type));
            const IAuthFactoryPtr made =
                createAuthFactoryForSpec(authInfo(status, 3, 2, "NTLM"), auth, "proxy : 8080", type);
            const bool expected = status == 407 && (type == 2 || type == 8);
            ASSERT_EQ(made != nullptr, expected);
            if (made != nullptr) {
                // The getters for status, proxy id, challenge and source are checked through
                // JAuthFactoryBase.
                const auto authenticator = std::dynamic_pointer_cast<JAuthFactoryBase>(made);
                EXPECT_STREQ(authenticator->getSchemeName(), "NTLM");
                EXPECT_EQ(authenticator->getStatus(), 407u);
                EXPECT_STREQ(authenticator->getProxyId().c_str(), "proxy : 8080");
                EXPECT_STREQ(authenticator->getChallenge().c_str(), "NTLM");
                EXPECT_EQ(authenticator->getCredentialsSource(), auth->getCredentialsStore());
            }
        }
    }
}

TEST(createAuthFactoryForSpec, NeedsACreatorForTheSchemeAndKind) {
    const struct {
        uint32_t scheme;
        uint32_t kind;
        const char* name;  // null: none
    } cases[] = {{1, 2, "Basic"}, {3, 2, "NTLM"},  {3, 1, nullptr},
                 {2, 2, nullptr}, {5, 2, nullptr}, {0, 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scheme) + "," + std::to_string(c.kind));
        const IAuthFactoryPtr made = createAuthFactoryForSpec(
            authInfo(407, c.scheme, c.kind, "Basic realm=\"corp\""), provider(), "p : 1", 2);
        ASSERT_EQ(made != nullptr, c.name != nullptr);
        if (made != nullptr) {
            EXPECT_STREQ(made->getSchemeName(), c.name);
        }
    }
    // Without a provider the result is empty, even when status, type, scheme and kind would all
    // succeed.
    EXPECT_EQ(createAuthFactoryForSpec(authInfo(407, 3, 2, "NTLM"), nullptr, "p : 1", 2), nullptr);
}

}  // namespace
}  // namespace sockets::jinet
