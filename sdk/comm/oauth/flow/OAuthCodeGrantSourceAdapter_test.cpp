/*
 * Checks the adapter and its consumer through two recording fakes. RecordingHostSource keeps the
 * last address and consumer the adapter hands over, and RecordingTarget writes each outcome as one
 * line. The tests drive consumers directly with addresses and compare the lines heard. They cover
 * the order and encoding of the authorization address, per-sign-in state, the out-of-band watched
 * URI, redirect matching, query parsing, repeated outcomes and logging.
 */
#include "comm/oauth/flow/OAuthCodeGrantSourceAdapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/oauth/testing/RecordingOAuthRequestCallback.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"

namespace comm::http::auth {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Keeps what the adapter hands to the host.
class RecordingHostSource : public IHttpCodeGrantSource {
public:
    // Each call overwrites the previous address and consumer, so only the latest sign-in is kept;
    // result sets what the adapter gets back.
    QDResult requestAuthorizationCode(const QDString& address,
                                      const IHttpCodeGrantConsumerPtr& consumer) override {
        this->address = address.c_str();
        this->consumer = consumer;
        return result;
    }
    QDResultCode result = QDError::eNoError;
    std::string address;
    IHttpCodeGrantConsumerPtr consumer;
};

// Writes down what reaches the flow: "code <code>" or "failure <code> <lines>".
class RecordingTarget : public IOAuthCodeGrantTarget {
public:
    // A code not marked secure gets " (not secure)" appended, so each expected "code c" line also
    // proves the consumer kept the code secure.
    QDResult handleCodeGrant(const QDString& authorizationCode) override {
        heard.push_back(std::string("code ") + authorizationCode.c_str() +
                        (authorizationCode.isSecure() ? "" : " (not secure)"));
        return QDError::eNoError;
    }
    QDResult handleFailure(const QDResult& failure) override {
        heard.push_back(describe(failure));
        return QDError::eNoError;
    }
    std::vector<std::string> heard;
};

// The state given to the logging test's consumer, so that it can be searched for in the captured
// messages.
constexpr char kState[] = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// Each case compares the address up to "&state=" and checks only the form of the state, since its
// value is new each time.
TEST(OAuthCodeGrantSourceAdapterTest, TheAuthorizationAddressCarriesItsPairsInKeyOrder) {
    const struct {
        const char* name;
        const char* grantUri;
        const char* clientId;
        const char* scope;
        std::string expected;  // before "&state="
    } cases[] = {
        {"no query", "https://a/authorize", "app", "read write",
         "https://a/authorize?client_id=app&redirect_uri=https%3a%2f%2fapp.test%2fcb&response_type=code&"
         "scope=read%20write"},
        {"ends in ?", "https://a/authorize?", "app", "read",
         "https://a/"
         "authorize?client_id=app&redirect_uri=https%3a%2f%2fapp.test%2fcb&response_type=code&scope=read"},
        {"a query of its own", "https://a/authorize?x=1", "app", "read",
         "https://a/authorize?x=1&client_id=app&redirect_uri=https%3a%2f%2fapp.test%2fcb&response_type=code&"
         "scope=read"},
        {"empty scope and client id", "https://a/authorize", "", "",
         "https://a/authorize?redirect_uri=https%3a%2f%2fapp.test%2fcb&response_type=code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto host = std::make_shared<RecordingHostSource>();
        OAuthCodeGrantSourceAdapter adapter(host);
        ASSERT_EQ(adapter
                      .requestCodeGrant(c.grantUri, c.clientId, "https://app.test/cb", c.scope,
                                        std::make_shared<RecordingTarget>())
                      .getCode(),
                  QDError::eNoError);
        ASSERT_NE(host->consumer, nullptr);
        // If "&state=" were absent, find would return npos and substr would keep the whole
        // address, so the compare would fail rather than crash.
        EXPECT_EQ(host->address.substr(0, host->address.find("&state=")), c.expected);
        // MatchesRegex must match the whole string, so the state must be the last pair and in
        // upper-case hex GUID form.
        EXPECT_THAT(host->address, MatchesRegex(".*&state=[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"));
    }
}

// Each sign-in has a state of its own, which its consumer checks; the host's failure is passed up.
TEST(OAuthCodeGrantSourceAdapterTest, EachSignInHasItsOwnState) {
    const auto host = std::make_shared<RecordingHostSource>();
    OAuthCodeGrantSourceAdapter adapter(host);
    const auto target = std::make_shared<RecordingTarget>();
    ASSERT_EQ(adapter.requestCodeGrant("https://a/g", "app", "https://app.test/cb", "", target).getCode(),
              QDError::eNoError);
    // The offset 7 is the length of "&state=", which leaves only the state value.
    const std::string first = host->address.substr(host->address.find("&state=") + 7);
    const IHttpCodeGrantConsumerPtr firstConsumer = host->consumer;
    ASSERT_EQ(adapter.requestCodeGrant("https://a/g", "app", "https://app.test/cb", "", target).getCode(),
              QDError::eNoError);
    const std::string second = host->address.substr(host->address.find("&state=") + 7);
    EXPECT_NE(first, second);

    // The first consumer is shown the second sign-in's state first, which fails; only its own
    // state yields the code.
    bool continueNavigation = true;
    EXPECT_EQ(
        firstConsumer
            ->inspectNavigation(("https://app.test/cb?code=c1&state=" + second).c_str(), continueNavigation)
            .getCode(),
        QDError::eNoError);
    EXPECT_EQ(
        firstConsumer
            ->inspectNavigation(("https://app.test/cb?code=c2&state=" + first).c_str(), continueNavigation)
            .getCode(),
        QDError::eNoError);
    EXPECT_THAT(target->heard, ::testing::ElementsAre("failure 2025 Invalid state in response", "code c2"));

    // The host's refusal is passed up with its own code, and linesWithoutLocations leaves only the
    // text compared below.
    host->result = QDError::eUserCanceled;
    const QDResult refused =
        adapter.requestCodeGrant("https://a/g", "app", "https://app.test/cb", "", target);
    EXPECT_EQ(refused.getCode(), QDError::eUserCanceled);
    EXPECT_EQ(linesWithoutLocations(refused), "Error returned");
}

// In the out-of-band modes the address carries the URN while the consumer watches the configured
// redirect URI.
TEST(OAuthCodeGrantSourceAdapterTest, AWatchedRedirectUriReplacesTheOneSent) {
    const auto host = std::make_shared<RecordingHostSource>();
    // The second argument is the watched URI; the redirect URI argument below is only what the
    // address carries.
    OAuthCodeGrantSourceAdapter adapter(host, "https://a/oauth/oob");
    const auto target = std::make_shared<RecordingTarget>();
    ASSERT_EQ(
        adapter.requestCodeGrant("https://a/g", "app", "urn:ietf:wg:oauth:2.0:oob", "", target).getCode(),
        QDError::eNoError);
    EXPECT_THAT(host->address, HasSubstr("&redirect_uri=urn%3aietf%3awg%3aoauth%3a2.0%3aoob&"));
    const std::string state = host->address.substr(host->address.find("&state=") + 7);
    bool continueNavigation = true;
    // A navigation to the sent URN is not the watched address, so the browser goes on and the
    // target hears nothing.
    EXPECT_EQ(
        host->consumer->inspectNavigation("urn:ietf:wg:oauth:2.0:oob?code=c&state=x", continueNavigation)
            .getCode(),
        QDError::eNoError);
    EXPECT_TRUE(continueNavigation);
    // The watched address with this sign-in's state stops navigation and yields the code.
    EXPECT_EQ(
        host->consumer
            ->inspectNavigation(("https://a/oauth/oob?code=c&state=" + state).c_str(), continueNavigation)
            .getCode(),
        QDError::eNoError);
    EXPECT_FALSE(continueNavigation);
    EXPECT_THAT(target->heard, ::testing::ElementsAre("code c"));
}

// The cases cover case-insensitive scheme and host, case-sensitive path, an explicit default port,
// a slash before the query, a redirect with its own query and a custom scheme.
TEST(CodeGrantConsumerTest, OnlyTheRedirectUriStopsTheBrowser) {
    const struct {
        const char* redirect;
        const char* navigated;
        bool matches;
    } cases[] = {
        {"https://h/cb", "https://h/cb?code=c&state=S", true},
        {"https://h/cb", "HTTPS://H/cb?code=c&state=S", true},
        {"https://h/cb", "https://h/CB?code=c&state=S", false},
        {"https://h/cb", "https://h:443/cb?code=c&state=S", true},
        {"https://h/cb", "https://h:8443/cb?code=c&state=S", false},
        {"https://h/cb", "http://h/cb?code=c&state=S", false},
        {"https://h/cb", "https://other/cb?code=c&state=S", false},
        {"https://h/cb", "https://h/cb", true},
        {"https://h/cb", "https://h/cb?", true},
        {"https://h/cb", "https://h/cb/?code=c&state=S", true},
        {"https://h/cb", "https://h/cbx?code=c&state=S", false},
        {"https://h/cb", "https://h/cb/", false},
        {"https://h/cb", "https://h/cb/x?code=c&state=S", false},
        {"https://h/cb", "https://h/", false},
        {"https://h/cb", "https://h:0/cb?code=c&state=S", false},
        {"https://h/cb", "", false},
        {"https://h:0/cb", "https://h:0/cb?code=c&state=S", false},
        {"https://h/cb?app=1", "https://h/cb?app=1&code=c&state=S", true},
        {"https://h/cb?app=1", "https://h/cb?app=2&code=c&state=S", false},
        {"myapp://auth/done", "myapp://auth/done?code=c&state=S", true},
        {"myapp://auth/done", "https://auth/done?code=c&state=S", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.redirect) + " <- " + c.navigated);
        const auto target = std::make_shared<RecordingTarget>();
        OAuthCodeGrantSourceAdapter::CodeGrantConsumer consumer(c.redirect, "S", target);
        // continueNavigation starts at the opposite of the expected value, so a call that left it
        // untouched would fail.
        bool continueNavigation = c.matches;
        EXPECT_EQ(consumer.inspectNavigation(c.navigated, continueNavigation).getCode(), QDError::eNoError);
        EXPECT_EQ(continueNavigation, !c.matches);
        EXPECT_EQ(target->heard.size(), c.matches ? 1u : 0u);
    }
}

// Every case is a matching address, so navigation must stop and exactly one line must be heard.
TEST(CodeGrantConsumerTest, TheRedirectsQueryGivesTheCodeOrTheFailure) {
    const struct {
        const char* query;  // after "https://h/cb"
        const char* heard;
    } cases[] = {
        {"", "failure 2025 Missing query parameters in response"},
        {"#code=c&state=S", "failure 2025 Missing query parameters in response"},
        {"?code=c&state=S", "code c"},
        {"?state=S&code=a%2Fb+c", "code a/b c"},
        {"?code=c", "failure 2025 Missing state in response"},
        {"?code=c&state=s", "failure 2025 Invalid state in response"},
        {"?code=c&state=S&state=T", "failure 2025 Invalid state in response"},
        {"?code=a&code=b&state=S", "code b"},
        {"?code=c&error=access_denied&state=S", "code c"},
        {"?error=access_denied", "failure 2025 Authorization grant error: access_denied"},
        {"?error=access_denied&error_description=", "failure 2025 Authorization grant error: access_denied"},
        {"?error=access_denied&error_description=User+denied&state=other",
         "failure 2025 Authorization grant error: access_denied, description: \"User denied\""},
        {"?error=%25s%25n", "failure 2025 Authorization grant error: %s%n"},
        {"?", "failure 2025 Unrecognized error response"},
        {"?codes=c&state=S", "failure 2025 Unrecognized error response"},
        {"?code&state=S", "failure 2025 Unrecognized error response"},
        // A fragment ends the query.
        {"?code=c&state=S#_=_", "code c"},
        {"?state=S&code=c#_=_", "code c"},
        {"?error=access_denied#x", "failure 2025 Authorization grant error: access_denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto target = std::make_shared<RecordingTarget>();
        OAuthCodeGrantSourceAdapter::CodeGrantConsumer consumer("https://h/cb", "S", target);
        bool continueNavigation = true;
        EXPECT_EQ(
            consumer.inspectNavigation((std::string("https://h/cb") + c.query).c_str(), continueNavigation)
                .getCode(),
            QDError::eNoError);
        EXPECT_FALSE(continueNavigation);
        EXPECT_THAT(target->heard, ::testing::ElementsAre(c.heard));
    }
}

// Each matching navigation reaches the target again; the flow behind it takes only the first.
TEST(CodeGrantConsumerTest, HostFailuresAndRepeatedRedirectsReachTheTarget) {
    // grantAcquisitionFailure passes the host's failure through with its own code and text, unlike
    // the eBadProtocol failures of the query checks.
    const auto target = std::make_shared<RecordingTarget>();
    OAuthCodeGrantSourceAdapter::CodeGrantConsumer consumer("https://h/cb", "S", target);
    bool continueNavigation = true;
    EXPECT_EQ(consumer.inspectNavigation("https://h/cb?code=c&state=S", continueNavigation).getCode(),
              QDError::eNoError);
    EXPECT_EQ(consumer.inspectNavigation("https://h/cb?code=c&state=S", continueNavigation).getCode(),
              QDError::eNoError);
    EXPECT_EQ(consumer.grantAcquisitionFailure(QDResult(QDError::eUserCanceled, "closed")).getCode(),
              QDError::eNoError);
    EXPECT_THAT(target->heard, ::testing::ElementsAre("code c", "code c", "failure 2028 closed"));
}

// Captures every log message during two redirects, one good and one with a wrong state, and checks
// that none contains the odd pair, either code or either state.
TEST(CodeGrantConsumerTest, NothingOfTheRedirectIsLogged) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    const auto target = std::make_shared<RecordingTarget>();
    OAuthCodeGrantSourceAdapter::CodeGrantConsumer consumer("https://h/cb", kState, target);
    bool continueNavigation = true;
    // The lone "secret-pair" is a pair without "=", which the query reader reports.
    EXPECT_EQ(consumer
                  .inspectNavigation(
                      (std::string("https://h/cb?secret-pair&code=code-5e1f&state=") + kState).c_str(),
                      continueNavigation)
                  .getCode(),
              QDError::eNoError);
    // Even with a wrong state, the code and the state must stay out of the log.
    EXPECT_EQ(consumer.inspectNavigation("https://h/cb?code=code-77aa&state=wrong-state", continueNavigation)
                  .getCode(),
              QDError::eNoError);
    EXPECT_THAT(target->heard,
                ::testing::ElementsAre("code code-5e1f", "failure 2025 Invalid state in response"));
    // Every captured message is checked against each secret, so each leak fails on its own.
    for (const std::string& message : log.messages()) {
        for (const char* secret : {"secret-pair", "code-5e1f", "code-77aa", "wrong-state", kState}) {
            EXPECT_THAT(message, Not(HasSubstr(secret)));
        }
    }
    log.detach();
}

}  // namespace
}  // namespace comm::http::auth
