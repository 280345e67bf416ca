/*
 * Checks the Basic session through tables: how challenges are read into a realm or refused, which
 * header each user and password give, and that a second challenge reports failure and drops the
 * stored credentials.
 */
#include "sockets/jinet/auth/JBasicAuthSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jinet/auth/JBasicAuthenticator.h"
#include "sockets/jinet/auth/testing/JAuthSessionTesting.h"

namespace sockets::jinet {
namespace {

using testing::JRecordingAuthListener;
using testing::kTestProxyId;
using testing::startSession;
using testing::storeWith;
using Outcomes = std::vector<std::string>;

// The "Realm=" row shows that the realm search is case-sensitive, while "BASIC" still passes the
// scheme check.
TEST(JBasicAuthSession, TakesTheQuotedRealmAsItIsElseAnUnspecifiedOne) {
    const struct {
        const char* challenge;
        uint32_t code;
        const char* realm;
    } cases[] = {
        {"Basic realm=\"corp\"", 2000, "corp"},
        {"BASIC realm=\"Corp Proxy\"", 2000, "Corp Proxy"},
        {"Basic charset=\"UTF-8\", realm=\"corp\"", 2000, "corp"},
        // The first quotes after "realm" hold the realm, even another parameter's.
        {"Basic realm=corp, charset=\"UTF-8\"", 2000, "UTF-8"},
        {"Basic realm=\"a\\\"b\"", 2000, "a\\"},
        {"Basicx realm=\"corp\"", 2000, "corp"},
        {"Basic", 2000, "unspecified realm"},
        {"Basic realm=corp", 2000, "unspecified realm"},
        {"Basic realm=\"\"", 2000, "unspecified realm"},
        {"Basic realm=\"corp", 2000, "unspecified realm"},
        {"Basic Realm=\"corp\"", 2000, "unspecified realm"},
        {"NTLM", 2025, ""},
        {"Bas", 2025, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.challenge);
        // No credentials source is given, as reading the challenge never asks for credentials.
        JBasicAuthSession session(nullptr);
        const QDResult parsed = session.init(kTestProxyId, c.challenge);
        EXPECT_EQ(parsed.getCode(), c.code);
        // Only the prefix is checked, as the text goes on after " at ". The realm stays empty
        // because the scheme check returns before realm_ is set.
        if (c.code == 2025) {
            EXPECT_EQ(std::string(parsed.getText()).rfind("Basic auth not supported at ", 0), 0u)
                << parsed.getText();
        }
        EXPECT_STREQ(session.getRealm().c_str(), c.realm);
    }
}

TEST(JBasicAuthSession, SendsTheUtf8UserAndPasswordInBase64) {
    const struct {
        const char* user;
        const char* password;
        const char* domain;
        const char* header;
    } cases[] = {
        {"u", "p", "ignored", "header Basic dTpw"},
        {"alice", "p\xC3\xA4sswo\xCC\x88rd", "", "header Basic YWxpY2U6cMOkc3N3b8yIcmQ="},
        {"alice", "p\xC3\xA4ssw\xC3\xB6rd", "", "header Basic YWxpY2U6cMOkc3N3w7ZyZA=="},
        {"", "", "", "header Basic Og=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        jscheduler::JScheduler scheduler;
        JRecordingAuthListener listener;
        const auto session = startSession(std::make_shared<JBasicAuthenticator>(),
                                          storeWith("Basic", "corp", c.user, c.password, c.domain),
                                          "Basic realm=\"corp\"", listener, scheduler);
        EXPECT_EQ(listener.outcomes, Outcomes{c.header});
        // The header's text must stay secure, as headerValue marks it.
        EXPECT_TRUE(listener.lastHeader.isSecure());
    }
}

TEST(JBasicAuthSession, AnyFurtherChallengeRefusesTheCredentialsUnderBothKeys) {
    jscheduler::JScheduler scheduler;
    JRecordingAuthListener listener;
    const auto store = storeWith("Basic", "corp", "u", "p", "");
    const auto session = startSession(std::make_shared<JBasicAuthenticator>(), store, "Basic realm=\"corp\"",
                                      listener, scheduler);
    // The second challenge is read as a refusal: the failure follows the header, and the entries
    // under both the proxy key and the realm key are gone.
    session->handleChallenge("Basic realm=\"corp\"");
    EXPECT_EQ(listener.outcomes, (Outcomes{"header Basic dTpw",
                                           "failed 2006 Invalid user credentials for Basic authentication"}));
    EXPECT_FALSE(store->hasCredentials(JCredentialsKey("Basic", kTestProxyId), JCredentialsKey()));
    EXPECT_FALSE(store->hasCredentials(JCredentialsKey("Basic", "corp"), JCredentialsKey()));
}

}  // namespace
}  // namespace sockets::jinet
