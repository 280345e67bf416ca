// Code-grant sign-in end to end: authorizers built by the provider show the authorization address
// to a browser stand-in, which fetches it from the strict authorization server through the
// library's client session and reports the server's redirect; the code found there is traded for
// tokens at the same server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/flow/OAuthCodeGrantSourceAdapter.h"
#include "comm/oauth/testing/TestCodeGrantSource.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "tests/integration/OAuthServerSuite.h"
#include "tests/support/OAuthServerProcess.h"

namespace qdtest {
namespace {

using comm::http::auth::HttpAuthProvider;
using comm::http::auth::IHttpAuthorizerPtr;
using comm::http::auth::testing::TestCodeGrantSource;
using Mode = comm::http::auth::testing::TestCodeGrantSource::Mode;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr uint32_t kNormalRedirect = 0;
constexpr uint32_t kOutOfBand = 1;

class CodeGrantAuthorizerTest : public OAuthServerSuite {
protected:
    std::shared_ptr<TestCodeGrantSource> browser(Mode mode) {
        return std::make_shared<TestCodeGrantSource>(client(), mode);
    }

    // A code-grant authorizer for scope "read" signing in through source.
    IHttpAuthorizerPtr authorizer(const std::shared_ptr<TestCodeGrantSource>& source,
                                  const QDMemBlock& state = QDMemBlock(),
                                  const std::string& redirectUri = OAuthServerProcess::kRedirectUri,
                                  uint32_t mode = kNormalRedirect) {
        IHttpAuthorizerPtr made;
        EXPECT_EQ(
            HttpAuthProvider(clock_)
                .createCodeGrantAuthorizer(client(), address(OAuthServerProcess::kAuthorizePath).c_str(),
                                           address("/token").c_str(), address("/revoke").c_str(),
                                           OAuthServerProcess::kClientId, "", redirectUri.c_str(), mode,
                                           "read", source, state, made)
                .getCode(),
            QDError::eNoError);
        return keep(made);
    }
};

TEST_F(CodeGrantAuthorizerTest, SignsInThroughTheBrowserThenRestoresWithoutIt) {
    const auto source = browser(Mode::kFollow);
    const IHttpAuthorizerPtr signedIn = authorizer(source);
    const std::string token = ask(signedIn);
    ASSERT_THAT(token, StartsWith("c token "));
    // The token may come before the browser has noted how its last navigation ended.
    ASSERT_TRUE(source->waitForHandled(1));
    EXPECT_THAT(source->navigations(), ElementsAre("continue", "stop"));
    ASSERT_EQ(source->addresses().size(), 1u);
    EXPECT_THAT(source->addresses()[0], StartsWith(address(OAuthServerProcess::kAuthorizePath) +
                                                   "?client_id=palvo-test&redirect_uri=https%3a%2f%2fapp.test"
                                                   "%2fsigned-in&response_type=code&scope=read&state="));
    QDMemBlock state;
    ASSERT_EQ(signedIn->getPersistentState(state).getCode(), QDError::eNoError);

    const auto unused = browser(Mode::kNeverAnswer);
    const std::string restored = ask(authorizer(unused, state));
    EXPECT_THAT(restored, StartsWith("c token "));
    EXPECT_NE(restored, token);
    EXPECT_TRUE(unused->addresses().empty());
    const std::string log = serverLog();
    EXPECT_EQ(grantsOf(log, "authorization_code"), 1u) << log;
    EXPECT_EQ(grantsOf(log, "refresh_token"), 1u) << log;
}

// What a spoilt redirect comes to; a code that is traded is traded once.
TEST_F(CodeGrantAuthorizerTest, RedirectsTheBrowserSpoiltEndTheSignInAtMostOnce) {
    const struct {
        const char* name;
        Mode mode;
        const char* config;  // the server's, or null
        const char* outcome;
        size_t codeGrants;
    } cases[] = {
        {"tampered state", Mode::kTamperState, nullptr, "c failure 2025 Invalid state in response", 0},
        {"dropped state", Mode::kDropState, nullptr, "c failure 2025 Missing state in response", 0},
        {"fragment from the browser", Mode::kAppendFragment, nullptr, "c token ", 1},
        {"fragment from the server", Mode::kFollow, R"({"fragment": true})", "c token ", 1},
        {"reported twice", Mode::kReportTwice, nullptr, "c token ", 1},
        {"denied", Mode::kFollow, R"({"deny": true})",
         "c failure 2025 Authorization grant error: access_denied, description: \"User denied\"", 0},
        {"given up", Mode::kGiveUp, nullptr, "c failure 2028 Sign-in closed", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server->control("POST", "/reset", ""));
        if (c.config != nullptr) {
            ASSERT_TRUE(server->control("POST", "/config", c.config));
        }
        const auto source = browser(c.mode);
        const IHttpAuthorizerPtr signingIn = authorizer(source);
        const std::string heard = ask(signingIn);
        EXPECT_THAT(heard, StartsWith(c.outcome));
        ASSERT_TRUE(source->waitForHandled(1));
        EXPECT_EQ(grantsOf(serverLog(), "authorization_code"), c.codeGrants);
        // The sign-in failed without revoking anything, or its token is still the one handed out.
        const std::string again = ask(signingIn);
        if (c.codeGrants == 0) {
            EXPECT_EQ(source->addresses().size(), 2u);
        } else {
            EXPECT_EQ(again, heard);
        }
        // The failure may come while the browser is still inside the navigation that ended the sign-in.
        ASSERT_TRUE(source->waitForHandled(source->addresses().size()));
    }
}

TEST_F(CodeGrantAuthorizerTest, ACodeObtainedBeforehandIsTraded) {
    class KeepingTarget : public comm::http::auth::IOAuthCodeGrantTarget {
    public:
        QDResult handleCodeGrant(const QDString& code) override {
            this->code = code.c_str();
            return QDError::eNoError;
        }
        QDResult handleFailure(const QDResult&) override { return QDError::eNoError; }
        std::string code;
    };
    const auto source = browser(Mode::kFollow);
    const auto target = std::make_shared<KeepingTarget>();
    ASSERT_EQ(
        comm::http::auth::OAuthCodeGrantSourceAdapter(source)
            .requestCodeGrant(address(OAuthServerProcess::kAuthorizePath).c_str(),
                              OAuthServerProcess::kClientId, OAuthServerProcess::kRedirectUri, "read", target)
            .getCode(),
        QDError::eNoError);
    ASSERT_TRUE(source->waitForHandled(1));
    ASSERT_FALSE(target->code.empty());

    IHttpAuthorizerPtr made;
    ASSERT_EQ(
        HttpAuthProvider(clock_)
            .createCodeGrantTokenAuthorizer(
                client(), address(OAuthServerProcess::kAuthorizePath).c_str(), address("/token").c_str(),
                address("/revoke").c_str(), OAuthServerProcess::kClientId, "",
                OAuthServerProcess::kRedirectUri, kNormalRedirect, "read", target->code.c_str(), made)
            .getCode(),
        QDError::eNoError);
    EXPECT_THAT(ask(keep(made)), StartsWith("c token "));
    EXPECT_EQ(grantsOf(serverLog(), "authorization_code"), 1u);
}

// Out of band: the requests carry the URN; the server sends the browser to its own page, which the
// authorizer watches for.
TEST_F(CodeGrantAuthorizerTest, SignsInOutOfBand) {
    const auto source = browser(Mode::kFollow);
    const IHttpAuthorizerPtr signedIn =
        authorizer(source, QDMemBlock(), address(OAuthServerProcess::kOobPath), kOutOfBand);
    EXPECT_THAT(ask(signedIn), StartsWith("c token "));
    ASSERT_TRUE(source->waitForHandled(1));
    EXPECT_THAT(source->navigations(), ElementsAre("continue", "stop"));
    ASSERT_EQ(source->addresses().size(), 1u);
    EXPECT_THAT(source->addresses()[0],
                ::testing::HasSubstr("&redirect_uri=urn%3aietf%3awg%3aoauth%3a2.0%3aoob&"));
    const std::string log = serverLog();
    EXPECT_THAT(log, ::testing::HasSubstr(R"(["redirect_uri", "urn:ietf:wg:oauth:2.0:oob"])"));
    EXPECT_EQ(grantsOf(log, "authorization_code"), 1u) << log;
}

}  // namespace
}  // namespace qdtest
