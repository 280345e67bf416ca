/*
 * Checks that a revoke flow sends the right revocation through a fake request factory and reports
 * only to its revoke handler, never to the flow callback given to start, and that cancel silences
 * it.
 */
#include "comm/oauth/flow/OAuthRevokeTokenFlow.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/oauth/flow/OAuthRevokeFlowFactory.h"
#include "comm/oauth/testing/FakeOAuthRequestFactory.h"

namespace comm::http::auth {
namespace {

using Lines = std::vector<std::string>;

TEST(OAuthRevokeTokenFlow, ReportsOnlyToItsHandler) {
    auto requests = std::make_shared<FakeOAuthRequestFactory>();
    OAuthRevokeFlowFactory factory(requests);
    // The flag does two jobs: true revokes a refresh token and answers with success, while false
    // revokes an access token and answers with a transport failure.
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        auto handler = std::make_shared<RecordingRevokeHandler>();
        auto callback = std::make_shared<RecordingFlowCallback>();
        IAuthorizationFlowPtr flow;
        ASSERT_EQ(QDError::eNoError, factory.createFlow("tok", succeeds, handler, flow).getCode());
        ASSERT_EQ(QDError::eNoError, flow->start(callback).getCode());
        const auto request = requests->requests().back();
        // The fake describes each request by its kind, token and token type.
        EXPECT_EQ(succeeds ? "revoke tok refresh" : "revoke tok access", request->what);
        if (succeeds) {
            request->callback.lock()->handleResponse(QDJsonValue(QDJsonObjectTag{}));
        } else {
            request->callback.lock()->handleRequestFailure(QDResult(QDError::eIOError, "reset"));
        }
        EXPECT_EQ(Lines{succeeds ? "received" : "failure 2010 reset"}, handler->outcomes());
        EXPECT_TRUE(callback->outcomes().empty());
    }
}

TEST(OAuthRevokeTokenFlow, NothingAfterCancel) {
    auto requests = std::make_shared<FakeOAuthRequestFactory>();
    auto handler = std::make_shared<RecordingRevokeHandler>();
    IAuthorizationFlowPtr flow;
    ASSERT_EQ(QDError::eNoError,
              OAuthRevokeFlowFactory(requests).createFlow("tok", true, handler, flow).getCode());
    // An empty callback is accepted because the flow does not use it.
    ASSERT_EQ(QDError::eNoError, flow->start({}).getCode());
    const auto request = requests->requests().back();
    flow->cancel();
    // Cancel reaches the held request exactly once, and the answer that follows must not reach the
    // handler.
    EXPECT_EQ(1, request->cancels.load());
    request->callback.lock()->handleResponse(QDJsonValue(QDJsonObjectTag{}));
    EXPECT_TRUE(handler->outcomes().empty());
}

}  // namespace
}  // namespace comm::http::auth
