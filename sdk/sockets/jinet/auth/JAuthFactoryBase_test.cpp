/*
 * Checks the two authenticator creators: what they report and make, that a creator's challenge
 * matching agrees with its authenticators' matching, and that a fully set-up authenticator makes a
 * session only for a challenge of its own scheme.
 */
#include "sockets/jinet/auth/JAuthFactoryBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sockets/jinet/auth/JAuthSessionBase.h"
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/JQdNtlmAuthFactoryCreator.h"

namespace sockets::jinet {
namespace {

TEST(JAuthFactoryCreators, MakeEmptyAuthenticatorsOfTheirSchemeForUserCredentials) {
    const JBasicAuthFactoryCreator basic;
    const JQdNtlmAuthFactoryCreator ntlm;
    const struct {
        const IAuthFactoryCreator& creator;
        uint32_t scheme;
        const char* name;
    } cases[] = {{basic, 1, "Basic"}, {ntlm, 3, "NTLM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.creator.getScheme(), c.scheme);
        EXPECT_EQ(c.creator.getCredentialKinds(), 2u);
        const JAuthFactoryBasePtr made = c.creator.createFactory();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getSchemeName(), c.name);
        EXPECT_EQ(made->getStatus(), 0u);
        EXPECT_STREQ(made->getProxyId().c_str(), "");
        EXPECT_STREQ(made->getChallenge().c_str(), "");
        EXPECT_EQ(made->getCredentialsSource(), nullptr);
        // Each createFactory call yields a new object, so authenticators are never shared between
        // connections.
        EXPECT_NE(made, c.creator.createFactory());
    }
}

TEST(JAuthFactoryCreators, ChallengesMatchByTheSchemesNameAsAPrefixInAnyCase) {
    const JBasicAuthFactoryCreator basic;
    const JQdNtlmAuthFactoryCreator ntlm;
    const struct {
        const char* challenge;
        bool basic;
        bool ntlm;
    } cases[] = {
        {"Basic realm=\"corp\"", true, false},
        {"BASIC", true, false},
        {"basicx", true, false},
        {"Basi", false, false},
        {"NTLM", false, true},
        {"ntlm TlRMTVNTUAAC", false, true},
        {"NTLMSSP", false, true},
        {"Negotiate", false, false},
        {" Basic", false, false},
        {"", false, false},
    };
    // The cases trace the prefix rule. "basicx" and "NTLMSSP" match because only the name's length
    // is compared. "Basi" is too short to match. " Basic" fails because leading space is not
    // skipped. The empty challenge matches neither scheme.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.challenge);
        EXPECT_EQ(basic.matchesChallenge(c.challenge), c.basic);
        EXPECT_EQ(ntlm.matchesChallenge(c.challenge), c.ntlm);
        // The creator and its authenticator test with the same name through the same function, so
        // each pair of answers must agree.
        EXPECT_EQ(basic.createFactory()->supportsChallenge(c.challenge), c.basic);
        EXPECT_EQ(ntlm.createFactory()->supportsChallenge(c.challenge), c.ntlm);
    }
}

TEST(JAuthFactoryCreators, SessionsAreMadeOnlyForAChallengeOfTheirScheme) {
    const auto source = std::make_shared<JCredentialsStore>();
    const struct {
        const char* name;
        JAuthFactoryBasePtr authenticator;
        const char* challenge;
        bool made;
    } cases[] = {
        {"Basic for Basic", JBasicAuthFactoryCreator().createFactory(), "Basic realm=\"corp\"", true},
        {"Basic for NTLM", JBasicAuthFactoryCreator().createFactory(), "NTLM", false},
        {"NTLM for NTLM", JQdNtlmAuthFactoryCreator().createFactory(), "NTLM", true},
        {"NTLM for Basic", JQdNtlmAuthFactoryCreator().createFactory(), "Basic realm=\"corp\"", false},
        {"NTLM without a challenge", JQdNtlmAuthFactoryCreator().createFactory(), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup follows what the provider and the connection spec do before a session is asked
        // for: target, status, then source.
        c.authenticator->setTarget("proxy : 80", c.challenge);
        c.authenticator->setStatus(407);
        c.authenticator->setCredentialsSource(source);
        EXPECT_EQ(c.authenticator->getStatus(), 407u);
        const IAuthSessionPtr session = c.authenticator->createSession();
        EXPECT_EQ(session != nullptr, c.made);
        if (session != nullptr) {
            // A session that is made carries its authenticator's scheme name.
            EXPECT_STREQ(std::dynamic_pointer_cast<JAuthSessionBase>(session)->getSchemeName(),
                         c.authenticator->getSchemeName());
        }
    }
}

}  // namespace
}  // namespace sockets::jinet
