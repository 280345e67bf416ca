/*
 * Tests the NTLM session from start to end. Sessions come from JQdNtlmAuthenticator through the
 * shared testing helpers, with credentials stored under "NTLM" and an empty qualifier. A recording
 * listener turns each callback into a string: "header ...", "failed <code> <text>" or "aborted".
 * The fixture's negotiated() checks the first header and clears the record, so each test sees only
 * what its own challenge caused. Log output is captured so that messages can be asserted.
 */
#include "sockets/jinet/auth/JQdNtlmAuthSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/crypto/testing/NtlmTestSupport.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/auth/JQdNtlmAuthenticator.h"
#include "sockets/jinet/auth/testing/JAuthSessionTesting.h"

namespace sockets::jinet {
namespace {

using testing::JRecordingAuthListener;
using testing::kTestProxyId;
using testing::startSession;
using testing::storeWith;
using Outcomes = std::vector<std::string>;

// The CHALLENGE message of the published NTLMv2 example (MS-NLMP section 4.2.4.3): target name
// "Server", target info naming domain "Domain" and computer "Server".
const char* const kExampleChallenge =
    "4e544c4d53535000020000000c000c00"
    "3800000033828ae20123456789abcdef"
    "00000000000000002400240044000000"
    "060070170000000f5300650072007600"
    "6500720002000c0044006f006d006100"
    "69006e0001000c005300650072007600"
    "6500720000000000";

// This is the exact record that negotiated() expects from the first header of a session with the
// fixture's credentials.
const char* const kNegotiateHeader = "header NTLM TlRMTVNTUAABAAAABYaIAAAAAAAgAAAAAAAAACAAAAA=";

// The prefix is taken as a parameter so tests can vary the separator, for example "NTLM   ".
QDString challengeValue(const char* prefix) {
    const QDMemBlock bytes = kelcrypto::testing::blockFromHex(kExampleChallenge);
    QDString encoded;
    EXPECT_EQ(QDBase64::encode(encoded, bytes.getData(), bytes.getSize(), 0).getCode(), 2000u);
    return QDString(prefix) + encoded;
}

// The bytes of a header value's message.
QDMemBlock messageOf(const std::string& header) {
    QDMemBlock bytes;
    // "header " is 7 characters, so the search finds the space after "NTLM". For "header NTLM abc"
    // that is index 11, and the Base64 starts at 12.
    EXPECT_EQ(QDBase64::decode(bytes, header.substr(header.find(' ', 7) + 1).c_str()).getCode(), 2000u);
    return bytes;
}

class JQdNtlmAuthSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        ASSERT_TRUE(log_.attach());
    }
    void TearDown() override { log_.detach(); }

    static JCredentialsStorePtr cachedCredentials() {
        return storeWith("NTLM", "", "User", "Password", "Domain");
    }
    // A session that has sent its NEGOTIATE message.
    IAuthSessionPtr negotiated() {
        const auto session =
            startSession(std::make_shared<JQdNtlmAuthenticator>(), store_, "NTLM", listener_, scheduler_);
        EXPECT_EQ(listener_.outcomes, Outcomes{kNegotiateHeader});
        listener_.outcomes.clear();
        return session;
    }

    jscheduler::JScheduler scheduler_;
    JRecordingAuthListener listener_;
    // Each refused-credentials case removes the entry, so the loop test below makes a new store
    // before each case.
    JCredentialsStorePtr store_ = cachedCredentials();
    QDLogCapture log_;
};

TEST_F(JQdNtlmAuthSessionTest, AnswersTheChallengeWithAnAuthenticateMessage) {
    const IAuthSessionPtr session = negotiated();
    session->handleChallenge(challengeValue("NTLM "));
    ASSERT_EQ(listener_.outcomes.size(), 1u);
    ASSERT_EQ(listener_.outcomes[0].rfind("header NTLM ", 0), 0u) << listener_.outcomes[0];
    // Derived from the password: wiped when freed.
    EXPECT_TRUE(listener_.lastHeader.isSecure());
    // Message type 3 is what the session sends after a CHALLENGE.
    const auto message = kelcrypto::testing::AuthenticateMessage::read(messageOf(listener_.outcomes[0]));
    EXPECT_EQ(message.messageType, 3u);
    EXPECT_EQ(message.user, kelcrypto::testing::utf16Le(u"User"));
    EXPECT_EQ(message.domain, kelcrypto::testing::utf16Le(u"Domain"));
    // NTLMv2: the 16-byte proof, then the blob that carries the CHALLENGE's target info.
    EXPECT_GT(message.ntResponse.size(), 16u + 28u);
    // The LM response field is checked to be exactly 24 bytes long.
    EXPECT_EQ(message.lmResponse.size(), 24u);
}

TEST_F(JQdNtlmAuthSessionTest, EndsOnEveryOtherAnswerOfTheProxy) {
    const struct {
        const char* name;
        QDString value;
        Outcomes outcomes;
        bool credentialsKept;
    } cases[] = {
        {"NTLM alone refuses the credentials",
         "NTLM",
         {"failed 2006 Invalid user credentials for NTLM authentication"},
         false},
        {"NTLM and a blank refuse them too",
         "NTLM ",
         {"failed 2006 Invalid user credentials for NTLM authentication"},
         false},
        {"letters right after NTLM are another scheme", "NTLMx TlRMTVNTUAAC", {"aborted"}, true},
        {"another scheme", "Basic realm=\"corp\"", {"aborted"}, true},
        {"Base64 that does not decode",
         "NTLM TlRMT",
         {"failed 4005 Failed to base64-decode the authentication challenge"},
         true},
        {"a CHALLENGE that the client refuses", "NTLM AAAA", {"failed 2005 Parameter check"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_ = cachedCredentials();
        const IAuthSessionPtr session = negotiated();
        session->handleChallenge(c.value);
        ASSERT_EQ(listener_.outcomes.size(), 1u);
        EXPECT_EQ(listener_.outcomes[0].substr(0, c.outcomes[0].size()), c.outcomes[0]);
        // Only the cases where the proxy refuses the credentials lose them; aborts and other
        // failures keep them.
        EXPECT_EQ(store_->hasCredentials(JCredentialsKey("NTLM", kTestProxyId), JCredentialsKey("NTLM", "")),
                  c.credentialsKept);
        listener_.outcomes.clear();
    }
}

TEST_F(JQdNtlmAuthSessionTest, ASchemeMismatchIsLoggedWithTheFirstFourCharacters) {
    const IAuthSessionPtr session = negotiated();
    log_.clear();
    session->handleChallenge("Negotiate abc");
    ASSERT_EQ(log_.records().size(), 1u);
    EXPECT_EQ(log_.records()[0].level, 3);
    EXPECT_EQ(log_.records()[0].message,
              "Mismatch between auth factory and auth session schemes: expected=\"NTLM\" received=\"Nego\"");
}

TEST_F(JQdNtlmAuthSessionTest, AnswersOneChallengeOnly) {
    const IAuthSessionPtr session = negotiated();
    // Blanks before the message are passed over by the decoder.
    session->handleChallenge(challengeValue("NTLM   "));
    ASSERT_EQ(listener_.outcomes.size(), 1u);
    EXPECT_EQ(listener_.outcomes[0].rfind("header NTLM ", 0), 0u);
    session->handleChallenge(challengeValue("NTLM "));
    // back() is used because the first answer's header is still in the record.
    EXPECT_EQ(listener_.outcomes.back(), "failed 4005 NTLM session error");
}

TEST_F(JQdNtlmAuthSessionTest, AChallengeBeforeTheCredentialsIsPassedOver) {
    const auto empty = std::make_shared<JCredentialsStore>();
    const auto session =
        startSession(std::make_shared<JQdNtlmAuthenticator>(), empty, "NTLM", listener_, scheduler_);
    // With an empty store the session fails before any client exists, so the later challenge adds
    // no outcome.
    EXPECT_EQ(listener_.outcomes, Outcomes{"failed 2008 No credentials"});
    session->handleChallenge(challengeValue("NTLM "));
    EXPECT_EQ(listener_.outcomes, Outcomes{"failed 2008 No credentials"});
}

}  // namespace
}  // namespace sockets::jinet
