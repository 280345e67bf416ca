/*
 * Runs three threads against one AuthorizationContext. The main thread takes over 500 token
 * responses, one thread keeps reading the refresh token, and another keeps rejecting whatever
 * agent is current. After the threads join, every read must have succeeded with an "rt-" prefix,
 * and the stored token must be the one from the last response.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/oauth/authorizer/BearerTokenAgent.h"
#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/state/AuthorizationContext.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

using testing::answer;
using testing::jsonOf;

constexpr int kContextRounds = 500;

// Readers of the refresh token (as a host persisting the state would be) always see a whole token
// of one response while another thread takes responses over and a third rejects agents.
TEST(AuthorizationContextConcurrency, ReadersSeeWholeTokensWhileResponsesAreTakenOver) {
    const auto context =
        std::make_shared<AuthorizationContext>(std::make_shared<TokenAgentFactory>(), "rt-start");
    // The responses are built before the threads start, each with a distinct access and refresh
    // token, so the main loop spends its time in updateWithTokenResponse.
    std::vector<QDJsonValue> responses;
    for (int round = 0; round < kContextRounds; ++round) {
        responses.push_back(jsonOf(R"({"access_token":"at-)" + std::to_string(round) +
                                   R"(","token_type":"Bearer","expires_in":600,"refresh_token":"rt-)" +
                                   std::to_string(round) + R"("})"));
    }
    std::atomic<bool> done{false};
    std::atomic<int> broken{0};

    std::thread reader([&] {
        while (!done) {
            QDString refreshToken;
            // A read counts as broken if no token is returned or the token lacks the rt- prefix,
            // as a torn or emptied string would.
            if (context->getRefreshToken(refreshToken)._isQDResultError() ||
                std::string(refreshToken.c_str()).rfind("rt-", 0) != 0) {
                ++broken;
            }
        }
    });
    std::thread rejecter([&] {
        const HttpResponse rejection = answer(401, {R"(Bearer error="invalid_token")"});
        while (!done) {
            IHttpAuthTokenAgentPtr agent;
            // getTokenAgent fails between a rejection and the next update; only a live agent is
            // shown the 401, which makes it report the rejection to the context.
            if (!context->getTokenAgent(agent)._isQDResultError()) {
                bool rejected = false;
                QDResult error;
                (void)agent->inspectResponse(rejection, rejected, error);
            }
        }
    });
    for (const QDJsonValue& response : responses) {
        EXPECT_EQ(context->updateWithTokenResponse(response).getCode(), QDError::eNoError);
    }
    done = true;
    reader.join();
    rejecter.join();

    // Rejections never clear the refresh token, so after all rounds the stored token must be round
    // 499's.
    EXPECT_EQ(broken, 0);
    QDString refreshToken;
    ASSERT_EQ(context->getRefreshToken(refreshToken).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(refreshToken.c_str()), "rt-" + std::to_string(kContextRounds - 1));
}

}  // namespace
}  // namespace comm::http::auth
