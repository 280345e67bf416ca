/*
 * Tests AuthorizationContext against a fake clock. It covers the lifetime rule for expires_in, and
 * checks that a bad response changes nothing and notifies nobody. It also covers when a refresh
 * token is replaced, and shows that changing the wall clock leaves the deadline alone. Further
 * tests check the starting state of each constructor, which rejections end a token, and how
 * listeners are registered and ordered. Contexts come from makeContext, so they share clock_.
 */
#include "comm/oauth/state/AuthorizationContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/testing/FakeAuthClock.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

using testing::answer;
using testing::FakeAuthClock;
using ::testing::HasSubstr;
using testing::jsonOf;
using ::testing::StartsWith;

// The wall time at which a new FakeAuthClock starts; expirations are checked relative to it.
constexpr uint64_t kWall = FakeAuthClock::kStartWall;

// Records the order in which listeners hear of updates, and may call back into the context.
class UpdateRecorder : public IHttpAuthUpdateListener {
public:
    // When callBack is set, each notification also calls getTokenAgent on that context.
    explicit UpdateRecorder(std::vector<const IHttpAuthUpdateListener*>& heard,
                            std::weak_ptr<IAuthorizationContext> callBack = {})
        : heard_(heard), callBack_(std::move(callBack)) {}
    QDResult onAuthorizationUpdate() override {
        heard_.push_back(this);
        if (const auto context = callBack_.lock()) {
            // Would deadlock if listeners were called under the context's lock.
            IHttpAuthTokenAgentPtr agent;
            EXPECT_EQ(context->getTokenAgent(agent).getCode(), QDError::eNoError);
        }
        // The error result shows that a listener's answer does not change the update's outcome.
        return QDError::eSomeError;
    }

private:
    std::vector<const IHttpAuthUpdateListener*>& heard_;
    // Weak: the context holds its listeners.
    std::weak_ptr<IAuthorizationContext> callBack_;
};

class AuthorizationContextTest : public ::testing::Test {
protected:
    // The default refresh token rt-0 lets tests see whether a response replaced it.
    std::shared_ptr<AuthorizationContext> makeContext(const QDString& refreshToken = "rt-0") {
        return std::make_shared<AuthorizationContext>(std::make_shared<TokenAgentFactory>(), refreshToken,
                                                      clock_);
    }

    // members is appended after a fixed access token and Bearer type, so it must bring its own
    // leading comma.
    static std::string response(const std::string& members) {
        return R"({"access_token":"at-1","token_type":"Bearer")" + members + "}";
    }

    std::shared_ptr<FakeAuthClock> clock_ = std::make_shared<FakeAuthClock>();
};

TEST_F(AuthorizationContextTest, TheLifetimeIsOneSecondShortOfTheServersExceptForOne) {
    const struct {
        const char* expiresIn;
        uint64_t lifetime;
    } cases[] = {
        {"3600", 3599000},
        {"1", 1000},
        {"2", 1000},
        {"4294967", 4294966000ULL},
        {"4294967295", 4294967294000ULL},
    };
    // For each expires_in the token must still be usable one millisecond before the lifetime and
    // refused at exactly the lifetime; 4294967295 is the largest value accepted.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expiresIn);
        const auto context = makeContext();
        ASSERT_EQ(context
                      ->updateWithTokenResponse(
                          jsonOf(response(std::string(",\"expires_in\":") + testCase.expiresIn)))
                      .getCode(),
                  QDError::eNoError);
        EXPECT_EQ(context->getExpirationTime(), kWall + testCase.lifetime);
        EXPECT_TRUE(context->isTokenValid());

        clock_->advance(testCase.lifetime - 1);
        IHttpAuthTokenAgentPtr agent;
        EXPECT_EQ(context->getTokenAgent(agent).getCode(), QDError::eNoError);
        clock_->advance(1);
        EXPECT_FALSE(context->isTokenValid());
        const QDResult expired = context->getTokenAgent(agent);
        EXPECT_EQ(expired.getCode(), QDNetworkError::eAuthError);
        EXPECT_THAT(expired.getText(), StartsWith("No valid authorization token"));
        // A new clock puts the next case back at kWall; makeContext picks up clock_ when it builds
        // the context.
        clock_ = std::make_shared<FakeAuthClock>();
    }
}

// A failed update keeps agent, expiry and refresh token, and tells nobody.
TEST_F(AuthorizationContextTest, ABadTokenResponseChangesNothing) {
    const struct {
        std::string response;
        const char* text;
    } cases[] = {
        {response(R"(,"expires_in":0)"), "Invalid expiration timeout"},
        {response(R"(,"expires_in":-1)"), "Missing expiration timeout"},
        {response(R"(,"expires_in":4294967296)"), "Missing expiration timeout"},
        {response(R"(,"expires_in":"60")"), "Missing expiration timeout"},
        {response(R"(,"expires_in":1.5)"), "Missing expiration timeout"},
        {response(""), "Missing expiration timeout"},
        {response(R"(,"expires_in":60,"refresh_token":5)"), "Failed retrieving the refresh token"},
        {response(R"(,"expires_in":60,"refresh_token":null)"), "Failed retrieving the refresh token"},
        {R"({"token_type":"Bearer","expires_in":60,"refresh_token":"rt-new"})", "Missing access token"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.response);
        const auto context = makeContext();
        // A good update first sets the agent, the expiry kWall + 599000 and rt-0, so the failing
        // update can be checked against them; the last case is refused by the agent factory before
        // expires_in is read.
        ASSERT_EQ(context->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":600)"))).getCode(),
                  QDError::eNoError);
        IHttpAuthTokenAgentPtr before;
        ASSERT_EQ(context->getTokenAgent(before).getCode(), QDError::eNoError);
        std::vector<const IHttpAuthUpdateListener*> heard;
        ASSERT_EQ(context->addUpdateListener(std::make_shared<UpdateRecorder>(heard)).getCode(),
                  QDError::eNoError);

        const QDResult result = context->updateWithTokenResponse(jsonOf(testCase.response));
        EXPECT_EQ(result.getCode(), QDError::eBadProtocol);
        EXPECT_THAT(result.getText(), HasSubstr(testCase.text));

        IHttpAuthTokenAgentPtr after;
        ASSERT_EQ(context->getTokenAgent(after).getCode(), QDError::eNoError);
        EXPECT_EQ(after, before);
        EXPECT_EQ(context->getExpirationTime(), kWall + 599000);
        QDString refreshToken;
        ASSERT_EQ(context->getRefreshToken(refreshToken).getCode(), QDError::eNoError);
        EXPECT_STREQ(refreshToken.c_str(), "rt-0");
        EXPECT_TRUE(heard.empty());
    }
}

TEST_F(AuthorizationContextTest, OnlyANonEmptyRefreshTokenReplacesTheStoredOne) {
    const struct {
        const char* members;
        const char* refreshToken;
    } cases[] = {
        {R"(,"expires_in":60)", "rt-0"},
        {R"(,"expires_in":60,"refresh_token":"")", "rt-0"},
        {R"(,"expires_in":60,"refresh_token":"rt-new")", "rt-new"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.members);
        const auto context = makeContext();
        ASSERT_EQ(context->updateWithTokenResponse(jsonOf(response(testCase.members))).getCode(),
                  QDError::eNoError);
        QDString refreshToken;
        ASSERT_EQ(context->getRefreshToken(refreshToken).getCode(), QDError::eNoError);
        EXPECT_STREQ(refreshToken.c_str(), testCase.refreshToken);
        EXPECT_TRUE(refreshToken.isSecure());
    }

    // An empty refresh token at construction means none, and a failed getRefreshToken leaves its
    // argument untouched.
    const auto fresh = makeContext("");
    EXPECT_FALSE(fresh->hasRefreshToken());
    QDString refreshToken = "kept";
    const QDResult none = fresh->getRefreshToken(refreshToken);
    EXPECT_EQ(none.getCode(), QDError::eBadState);
    EXPECT_THAT(none.getText(), StartsWith("No refresh token available"));
    EXPECT_STREQ(refreshToken.c_str(), "kept");
    ASSERT_EQ(fresh->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":60,"refresh_token":"rt-1")")))
                  .getCode(),
              QDError::eNoError);
    EXPECT_TRUE(fresh->hasRefreshToken());
}

TEST_F(AuthorizationContextTest, SettingTheSystemTimeNeitherExtendsNorEndsAToken) {
    const auto context = makeContext();
    ASSERT_EQ(context->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":61)"))).getCode(),
              QDError::eNoError);
    // Moving the wall clock back an hour does not extend the token: expires_in 61 gives a 60000 ms
    // uptime deadline, valid at 59999 and ended at 60000.
    clock_->setWall(kWall - 3600000);
    clock_->advance(59999);
    EXPECT_TRUE(context->isTokenValid());
    clock_->advance(1);
    EXPECT_FALSE(context->isTokenValid());

    const auto other = makeContext();
    ASSERT_EQ(other->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":61)"))).getCode(),
              QDError::eNoError);
    // Moving the wall clock forward an hour does not end the other token either.
    clock_->setWall(clock_->wallMilliseconds() + 3600000);
    EXPECT_TRUE(other->isTokenValid());
}

TEST_F(AuthorizationContextTest, NewAndRestoredContextsStartAsTheirConstructorSays) {
    const auto factory = std::make_shared<TokenAgentFactory>();
    const auto fresh = std::make_shared<AuthorizationContext>(factory, clock_);
    EXPECT_FALSE(fresh->hasRefreshToken());
    EXPECT_FALSE(fresh->isTokenValid());
    // A fresh context's expiration is the wall time at construction, so it starts expired.
    EXPECT_EQ(fresh->getExpirationTime(), kWall);
    IHttpAuthTokenAgentPtr agent;
    EXPECT_EQ(fresh->getTokenAgent(agent).getCode(), QDNetworkError::eAuthError);

    IHttpAuthTokenAgentPtr restoredAgent;
    ASSERT_EQ(factory->createTokenAgent(jsonOf(response("")), {}, restoredAgent).getCode(),
              QDError::eNoError);
    const auto restored =
        std::make_shared<AuthorizationContext>(factory, "rt", kWall + 5000, restoredAgent, clock_);
    EXPECT_EQ(restored->getExpirationTime(), kWall + 5000);
    ASSERT_EQ(restored->getTokenAgent(agent).getCode(), QDError::eNoError);
    EXPECT_EQ(agent, restoredAgent);
    clock_->advance(5000);
    EXPECT_FALSE(restored->isTokenValid());

    // An expiration one millisecond in the past gives a deadline of uptime now, which is already
    // invalid.
    const auto expired =
        std::make_shared<AuthorizationContext>(factory, "rt", kWall - 1, restoredAgent, clock_);
    EXPECT_FALSE(expired->isTokenValid());

    // UINT64_MAX saturates the deadline, so the token counts as valid, and the missing agent is
    // reported as the check failure, leaving agent null.
    const auto withoutAgent =
        std::make_shared<AuthorizationContext>(factory, "rt", UINT64_MAX, nullptr, clock_);
    EXPECT_TRUE(withoutAgent->isTokenValid());
    agent.reset();
    const QDResult noAgent = withoutAgent->getTokenAgent(agent);
    EXPECT_EQ(noAgent.getCode(), QDError::eBadState);
    EXPECT_THAT(noAgent.getText(), StartsWith("Parameter check \"_tokenAgent.get() != nullptr\" failed at "));
    EXPECT_EQ(agent, nullptr);
}

TEST_F(AuthorizationContextTest, ARejectedTokenEndsUntilTheNextResponseAndAStaleRejectionChangesNothing) {
    const auto context = makeContext();
    ASSERT_EQ(context->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":600)"))).getCode(),
              QDError::eNoError);
    IHttpAuthTokenAgentPtr first;
    ASSERT_EQ(context->getTokenAgent(first).getCode(), QDError::eNoError);
    ASSERT_EQ(context->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":600)"))).getCode(),
              QDError::eNoError);
    IHttpAuthTokenAgentPtr second;
    ASSERT_EQ(context->getTokenAgent(second).getCode(), QDError::eNoError);
    ASSERT_NE(first, second);

    bool rejected = false;
    QDResult error;
    // first is no longer the current agent, so its 401 marks it rejected but leaves the context's
    // token valid.
    ASSERT_EQ(
        first->inspectResponse(answer(401, {R"(Bearer error="invalid_token")"}), rejected, error).getCode(),
        QDError::eNoError);
    EXPECT_TRUE(rejected);
    EXPECT_TRUE(context->isTokenValid());
    IHttpAuthTokenAgentPtr current;
    ASSERT_EQ(context->getTokenAgent(current).getCode(), QDError::eNoError);
    EXPECT_EQ(current, second);

    // After 1000 ms, the current agent's rejection sets the expiration to wall now, kWall + 1000,
    // and keeps the refresh token.
    clock_->advance(1000);
    ASSERT_EQ(
        second->inspectResponse(answer(401, {R"(Bearer error="invalid_token")"}), rejected, error).getCode(),
        QDError::eNoError);
    EXPECT_FALSE(context->isTokenValid());
    EXPECT_EQ(context->getExpirationTime(), kWall + 1000);
    EXPECT_EQ(context->getTokenAgent(current).getCode(), QDNetworkError::eAuthError);
    EXPECT_TRUE(context->hasRefreshToken());

    ASSERT_EQ(context->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":600)"))).getCode(),
              QDError::eNoError);
    EXPECT_EQ(context->getTokenAgent(current).getCode(), QDError::eNoError);
}

TEST_F(AuthorizationContextTest, ListenersAreKeptOnceAndToldInAddressOrderOutsideTheLock) {
    const auto context = makeContext();
    std::vector<const IHttpAuthUpdateListener*> heard;
    std::vector<IHttpAuthUpdateListenerPtr> listeners;
    for (int index = 0; index < 4; ++index) {
        // Each recorder calls back into the context while it is being notified, which only works
        // because notification happens outside the lock.
        listeners.push_back(std::make_shared<UpdateRecorder>(heard, context));
    }
    for (const auto& listener : listeners) {
        ASSERT_EQ(context->addUpdateListener(listener).getCode(), QDError::eNoError);
    }
    // Adding listeners[0] again keeps a single entry, so four are heard, not five.
    ASSERT_EQ(context->addUpdateListener(listeners[0]).getCode(), QDError::eNoError);

    ASSERT_EQ(context->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":60)"))).getCode(),
              QDError::eNoError);
    std::vector<const IHttpAuthUpdateListener*> expected;
    for (const auto& listener : listeners) {
        expected.push_back(listener.get());
    }
    // The expected order is ascending address, the order of the listener map.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected);

    EXPECT_EQ(context->removeUpdateListener(listeners[1]).getCode(), QDError::eNoError);
    const QDResult again = context->removeUpdateListener(listeners[1]);
    EXPECT_EQ(again.getCode(), QDError::eNotFound);
    EXPECT_TRUE(again.isTextEmpty());
    heard.clear();
    ASSERT_EQ(context->updateWithTokenResponse(jsonOf(response(R"(,"expires_in":60)"))).getCode(),
              QDError::eNoError);
    // Once one listener has been removed, three remain to be notified.
    EXPECT_EQ(heard.size(), 3u);
}

}  // namespace
}  // namespace comm::http::auth
