// The password authorizer end to end: built by the provider, asking a credentials source on its own
// thread, its token requests going through the library's client session to the strict
// authorization server. Time moves only on the authorizers' fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/testing/FakeAuthorizationFlows.h"
#include "comm/oauth/testing/TestCredentialsSource.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "tests/integration/OAuthServerSuite.h"
#include "tests/support/OAuthServerProcess.h"

namespace qdtest {
namespace {

using comm::http::auth::HttpAuthProvider;
using comm::http::auth::IHttpAuthorizerPtr;
using comm::http::auth::testing::LoggingRevokeHandler;
using comm::http::auth::testing::TestCredentialsSource;
using ::testing::StartsWith;

// One hour in milliseconds, 3600 * 1000 = 3,600,000; advancing the fake clock by this much makes
// the next ask refresh the access token, as the tests below expect.
constexpr uint64_t kTokenLifetimeMs = 3600 * 1000;

class PasswordAuthorizerTest : public OAuthServerSuite {
protected:
    // A password authorizer for scope "read" over state, asking source.
    IHttpAuthorizerPtr authorizer(const std::shared_ptr<TestCredentialsSource>& source,
                                  const QDMemBlock& state = QDMemBlock()) {
        // Empty client secret and scope "read"; an empty state means the authorizer starts with no
        // tokens and must sign in.
        IHttpAuthorizerPtr made;
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; on
        // failure the test carries on with whatever made holds.
        EXPECT_EQ(
            HttpAuthProvider(clock_)
                .createPasswordAuthorizer(client(), address("/token").c_str(), address("/revoke").c_str(),
                                          OAuthServerProcess::kClientId, "", "read", source, state, made)
                .getCode(),
            QDError::eNoError);
        // keep holds the authorizer until TearDown clears the list, before the provider is
        // terminated.
        return keep(made);
    }

    // A source with a single answer: the test user with password.
    static std::shared_ptr<TestCredentialsSource> answering(const char* password) {
        return std::make_shared<TestCredentialsSource>(
            std::vector<TestCredentialsSource::Answer>{{OAuthServerProcess::kUser, password}});
    }
    // A source with no answers; tests check that its scopes stay empty to show it was never asked.
    static std::shared_ptr<TestCredentialsSource> silent() {
        return std::make_shared<TestCredentialsSource>(std::vector<TestCredentialsSource::Answer>{});
    }
};

TEST_F(PasswordAuthorizerTest, SignsInWithCredentialsThenRestoresFromItsStateWithoutThem) {
    const auto source = answering(OAuthServerProcess::kPassword);
    const IHttpAuthorizerPtr first = authorizer(source);
    // ask returns the consumer's line, which includes the token, so comparing two lines compares
    // two tokens.
    const std::string signedIn = ask(first);
    ASSERT_THAT(signedIn, StartsWith("c token "));
    // The source was asked once, for the authorizer's scope.
    EXPECT_EQ(source->scopes(), std::vector<std::string>{"read"});
    // A valid token is handed out again without a request.
    EXPECT_EQ(ask(first), signedIn);
    // Taken after sign-in; this state is what lets a later authorizer get a token without
    // credentials.
    QDMemBlock state;
    ASSERT_EQ(first->getPersistentState(state).getCode(), QDError::eNoError);

    const auto quiet = silent();
    // The suite turns off persisting access tokens, so the restored authorizer must get its token
    // from a refresh grant, which is why it differs from the first.
    const std::string restored = ask(authorizer(quiet, state));
    EXPECT_THAT(restored, StartsWith("c token "));
    EXPECT_NE(restored, signedIn);
    EXPECT_TRUE(quiet->scopes().empty());
    const std::string log = serverLog();
    // One password grant shows the repeated ask sent no request; the one refresh grant is the
    // restore.
    EXPECT_EQ(grantsOf(log, "password"), 1u) << log;
    EXPECT_EQ(grantsOf(log, "refresh_token"), 1u) << log;
}

TEST_F(PasswordAuthorizerTest, AnExpiredTokenIsRefreshedWithAndWithoutRotation) {
    for (const bool rotate : {false, true}) {
        SCOPED_TRACE(rotate ? "rotating" : "keeping");
        // Reset on each pass because the grant counts below are per pass, and the suite's SetUp
        // resets only once per test.
        ASSERT_TRUE(server->control("POST", "/reset", ""));
        ASSERT_TRUE(
            server->control("POST", "/config", rotate ? R"({"rotate": true})" : R"({"rotate": false})"));
        const IHttpAuthorizerPtr signedIn = authorizer(answering(OAuthServerProcess::kPassword));
        std::string previous = ask(signedIn);
        ASSERT_THAT(previous, StartsWith("c token "));
        // Twice, so that a rotated refresh token must have been taken over for the second.
        for (int refresh = 0; refresh < 2; ++refresh) {
            // Moving the clock forward a full lifetime expires the current access token without
            // waiting.
            clock_->advance(kTokenLifetimeMs);
            const std::string refreshed = ask(signedIn);
            EXPECT_THAT(refreshed, StartsWith("c token "));
            EXPECT_NE(refreshed, previous);
            previous = refreshed;
        }
        const std::string log = serverLog();
        EXPECT_EQ(grantsOf(log, "password"), 1u) << log;
        // One password grant and two refresh grants: each expiry was met by a refresh, never by
        // signing in again.
        EXPECT_EQ(grantsOf(log, "refresh_token"), 2u) << log;
    }
}

TEST_F(PasswordAuthorizerTest, ARefreshTokenTheServerDroppedRevokesTheAuthorizer) {
    const IHttpAuthorizerPtr signedIn = authorizer(answering(OAuthServerProcess::kPassword));
    ASSERT_THAT(ask(signedIn), StartsWith("c token "));
    // The server drops the refresh token it issued, while the authorizer still holds it.
    ASSERT_TRUE(server->control("POST", "/revoke", ""));
    clock_->advance(kTokenLifetimeMs);
    // The refused refresh comes back as failure 2003; after that the authorizer refuses requests
    // outright with 2035.
    EXPECT_THAT(ask(signedIn), StartsWith("c failure 2003 "));
    EXPECT_EQ(ask(signedIn), "refused 2035");
    // Still one password grant: the refused refresh did not lead to asking for the password again.
    EXPECT_EQ(grantsOf(serverLog(), "password"), 1u);
}

TEST_F(PasswordAuthorizerTest, RevokeMakesTheServerRefuseTheRefreshToken) {
    const IHttpAuthorizerPtr signedIn = authorizer(answering(OAuthServerProcess::kPassword));
    ASSERT_THAT(ask(signedIn), StartsWith("c token "));
    QDMemBlock state;
    // The state is taken before revoking, so the check below can show that the server now refuses
    // its refresh token.
    ASSERT_EQ(signedIn->getPersistentState(state).getCode(), QDError::eNoError);
    const size_t before = events_.lines().size();
    ASSERT_EQ(signedIn->revoke(std::make_shared<LoggingRevokeHandler>(events_)).getCode(), QDError::eNoError);
    // waitForLines returns every line so far; the handler's line is the first one after before.
    const std::vector<std::string> heard = events_.waitForLines(before + 1);
    ASSERT_GT(heard.size(), before);
    EXPECT_EQ(heard[before], "handler received");
    EXPECT_EQ(ask(signedIn), "refused 2035");

    const auto quiet = silent();
    // Restoring from the state taken before the revoke fails with 2003 and never asks the silent
    // source.
    EXPECT_THAT(ask(authorizer(quiet, state)), StartsWith("c failure 2003 "));
    EXPECT_TRUE(quiet->scopes().empty());
}

// A host without credentials leaves the authorizer ready to ask again; a wrong password is a grant
// the server refuses, which revokes the authorizer.
TEST_F(PasswordAuthorizerTest, MissingCredentialsMayBeRetriedButAWrongPasswordRevokes) {
    // The first answer cancels with an empty user and password; the second gives a wrong password.
    const auto source = std::make_shared<TestCredentialsSource>(std::vector<TestCredentialsSource::Answer>{
        {"", "", QDError::eUserCanceled}, {OAuthServerProcess::kUser, "wrong"}});
    const IHttpAuthorizerPtr authorizer = this->authorizer(source);
    // The cancel yields 2028 and leaves the authorizer usable, so the next ask reaches the source
    // again.
    EXPECT_THAT(ask(authorizer), StartsWith("c failure 2028 "));
    EXPECT_THAT(ask(authorizer), StartsWith("c failure 2003 "));
    EXPECT_EQ(ask(authorizer), "refused 2035");
    // Two requests to the source: one for the cancel and one for the wrong password, and none
    // after the authorizer refused.
    EXPECT_EQ(source->scopes().size(), 2u);
}

}  // namespace
}  // namespace qdtest
