/*
 * Tests AuthorizerFactory::createAuthorizer against fake flow factories, a fake clock and real
 * password and code-grant state serialisers, reading every flow step and token delivery from one
 * shared event log. Each test starts from a freshly initialised HttpAuthProvider, which supplies
 * the process-wide configuration the factory reads, and terminates it afterwards. create() builds
 * an authorizer of one grant. askOnce() drives one token request to its end by answering any flow
 * it starts. linesFrom() slices the log after a mark, so the effect of a single request can be
 * compared exactly.
 */
#include "comm/oauth/authorizer/AuthorizerFactory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/config/AuthConfiguration.h"
#include "comm/oauth/state/CodeGrantStateDeserializer.h"
#include "comm/oauth/state/CodeGrantStateSerializer.h"
#include "comm/oauth/state/PasswordStateDeserializer.h"
#include "comm/oauth/state/PasswordStateSerializer.h"
#include "comm/oauth/testing/FakeAuthClock.h"
#include "comm/oauth/testing/FakeAuthorizationFlows.h"
#include "comm/oauth/testing/RecordingOAuthRequestCallback.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth::testing {
namespace {

using ::testing::ElementsAre;

// The token endpoint shared by both grants' serialisers and deserialisers.
constexpr char kTokenUri[] = "https://a/token";

// Selects which serializer and deserializer pair create() wires; the last test relies on a state
// written under one grant being unreadable under the other.
enum class Grant { kPassword, kCodeGrant };

class AuthorizerFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Terminating first clears any provider left initialised before, so initialize() is called
        // on a terminated provider every time.
        HttpAuthProvider::terminate();
        ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    }
    void TearDown() override { HttpAuthProvider::terminate(); }

    // An authorizer of grant over state; its flows log into log_.
    QDResult create(const QDMemBlock& state, Grant grant, bool strict, IHttpAuthorizerPtr& authorizer) {
        IAuthStateSerializerPtr serializer;
        IAuthStateDeserializerPtr deserializer;
        if (grant == Grant::kPassword) {
            serializer = std::make_shared<PasswordStateSerializer>(kTokenUri, "read");
            deserializer = std::make_shared<PasswordStateDeserializer>(kTokenUri, "read");
        } else {
            serializer = std::make_shared<CodeGrantStateSerializer>("https://a/grant", kTokenUri, "app://cb",
                                                                    0, "read");
            deserializer = std::make_shared<CodeGrantStateDeserializer>("https://a/grant", kTokenUri,
                                                                        "app://cb", 0, "read");
        }
        // The same fake object serves as the initial, refresh and revoke flow factory, so every
        // flow of any kind logs into log_ and last() is whichever flow was created most recently.
        return AuthorizerFactory::createAuthorizer(state, flows_, flows_, flows_, serializer, deserializer,
                                                   strict, authorizer, clock_);
    }

    // Asks authorizer for a token once; when a flow starts, ends it with the token response "at<n>".
    void askOnce(const IHttpAuthorizerPtr& authorizer, int n) {
        // Only the lines written by this request are inspected: a request answered from a held
        // token logs just the delivery line, while one that needs a flow logs a "create ..." line
        // first.
        const size_t before = log_.lines().size();
        ASSERT_EQ(authorizer->requestToken(consumer_).getCode(), QDError::eNoError);
        // rfind from position 0 is a prefix test. When it matches, the flow just created is
        // completed; for n = 1 its response carries access token "at1" and refresh token "rt1", so
        // the consumer logs "c token at1".
        if (log_.lines().size() > before && log_.lines()[before].rfind("create ", 0) == 0) {
            const std::string number = std::to_string(n);
            flows_->last()->callback()->onFlowSuccess(
                jsonOf(R"({"access_token": "at)" + number +
                       R"(", "token_type": "Bearer", "expires_in": 3600,)"
                       R"( "refresh_token": "rt)" +
                       number + "\"}"));
        }
    }
    // The lines from the index on.
    std::vector<std::string> linesFrom(size_t index) const {
        const std::vector<std::string> lines = log_.lines();
        // index must not exceed the current line count; the cast keeps the iterator arithmetic
        // signed.
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(index), lines.end());
    }

    // Declared before the fakes that take it by reference, so it is constructed before them and
    // destroyed after them.
    EventLog log_;
    // The fake clock handed to every authorizer and its persistence agents; no test here advances
    // it.
    const std::shared_ptr<FakeAuthClock> clock_ = std::make_shared<FakeAuthClock>();
    const std::shared_ptr<FakeFlowFactories> flows_ = std::make_shared<FakeFlowFactories>(log_);
    const std::shared_ptr<LoggingTokenConsumer> consumer_ = std::make_shared<LoggingTokenConsumer>("c", log_);
};

// A non-strict empty state starts fresh and runs an initial flow; a strict one is refused with
// eBadParameter wrapping eBadFormat, and the output pointer stays null.
TEST_F(AuthorizerFactoryTest, AnEmptyStateStartsFreshUnlessStrict) {
    IHttpAuthorizerPtr authorizer;
    ASSERT_EQ(create(QDMemBlock(), Grant::kPassword, false, authorizer).getCode(), QDError::eNoError);
    askOnce(authorizer, 1);
    EXPECT_THAT(log_.lines(), ElementsAre("create initial", "start initial", "c token at1"));

    IHttpAuthorizerPtr strict;
    const QDResult refused = create(QDMemBlock(), Grant::kCodeGrant, true, strict);
    EXPECT_EQ(refused.getCode(), QDError::eBadParameter);
    EXPECT_THAT(linesWithoutLocations(refused),
                ::testing::EndsWith("|Invalid persistent data, error (2017) "
                                    "\"QDError::eBadFormat\"|Error returned"));
    EXPECT_EQ(strict, nullptr);
}

TEST_F(AuthorizerFactoryTest, WithoutAConfigurationNothingIsBuilt) {
    // Terminating drops the configuration, so the factory fails its configuration check with
    // eBadState and names that check in its text.
    HttpAuthProvider::terminate();
    IHttpAuthorizerPtr authorizer;
    const QDResult refused = create(QDMemBlock(), Grant::kPassword, false, authorizer);
    EXPECT_EQ(refused.getCode(), QDError::eBadState);
    EXPECT_EQ(linesWithoutLocations(refused), "Parameter check \"g_AuthConfig.get() != nullptr\" failed");
    EXPECT_EQ(authorizer, nullptr);
}

// A state restores in a second authorizer of the same grant: with its live access token when the
// configuration asked for it as the first authorizer was built, else with the refresh token only.
// A state of the other grant is unreadable there and starts fresh.
TEST_F(AuthorizerFactoryTest, APersistedStateRestoresAsTheConfigurationWasWhenItsAuthorizerWasBuilt) {
    // Each case builds a first authorizer with the persist flag set one way, flips the flag before
    // asking for a token and persisting, then restores the state into a second authorizer and
    // records only that authorizer's first request.
    const struct {
        const char* name;
        bool flagAtBuild;
        Grant restoredAs;
        std::vector<std::string> restoredAsk;  // what the second authorizer's first request does
    } cases[] = {
        {"access token kept", true, Grant::kPassword, {"c token at1"}},
        {"refresh token only",
         false,
         Grant::kPassword,
         {"create refresh rt1", "start refresh rt1", "c token at2"}},
        {"other grant", true, Grant::kCodeGrant, {"create initial", "start initial", "c token at2"}},
    };
    const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flip two lines on shows the flag is read at build time: in "access token kept" the
        // state still holds at1 although the flag is false when it is written.
        config->setPersistAccessToken(c.flagAtBuild);
        IHttpAuthorizerPtr first;
        ASSERT_EQ(create(QDMemBlock(), Grant::kPassword, false, first).getCode(), QDError::eNoError);
        // Changed after the build: the first authorizer keeps what it read.
        config->setPersistAccessToken(!c.flagAtBuild);
        askOnce(first, 1);
        QDMemBlock state;
        ASSERT_EQ(first->getPersistentState(state).getCode(), QDError::eNoError);

        IHttpAuthorizerPtr second;
        // Strict restore: the password state loads into a password authorizer but is refused with
        // eBadParameter by a code-grant one, which cannot read it.
        ASSERT_EQ(create(state, c.restoredAs, true, second).getCode(),
                  c.restoredAs == Grant::kPassword ? QDError::eNoError : QDError::eBadParameter);
        if (c.restoredAs != Grant::kPassword) {
            // The non-strict retry starts fresh, so its first request runs an initial flow that
            // askOnce completes with at2.
            ASSERT_EQ(create(state, c.restoredAs, false, second).getCode(), QDError::eNoError);
        }
        // The mark keeps the first authorizer's lines out of the comparison; in "refresh token
        // only" askOnce sees "create refresh rt1" and completes that flow with at2.
        const size_t mark = log_.lines().size();
        askOnce(second, 2);
        EXPECT_EQ(linesFrom(mark), c.restoredAsk);
    }
}

}  // namespace
}  // namespace comm::http::auth::testing
