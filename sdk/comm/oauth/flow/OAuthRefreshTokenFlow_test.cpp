/*
 * Drives OAuthRefreshTokenFlow through OAuthRefreshFlowFactory over a fake request factory. The
 * test plays the server's part by calling the callback that the fake recorded for the last
 * request, then checks what a recording callback heard.
 */
#include "comm/oauth/flow/OAuthRefreshTokenFlow.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/oauth/flow/OAuthRefreshFlowFactory.h"
#include "comm/oauth/testing/FakeOAuthRequestFactory.h"

namespace comm::http::auth {
namespace {

using Lines = std::vector<std::string>;

TEST(OAuthRefreshTokenFlow, ReportsItsRequestsOutcome) {
    auto requests = std::make_shared<FakeOAuthRequestFactory>();
    OAuthRefreshFlowFactory factory(requests, "read");
    // One flow per pass over the same fake, so requests().back() is that pass's own request.
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        auto callback = std::make_shared<RecordingFlowCallback>();
        IAuthorizationFlowPtr flow;
        ASSERT_EQ(QDError::eNoError, factory.createFlow("rt", flow).getCode());
        ASSERT_EQ(QDError::eNoError, flow->start(callback).getCode());
        const auto request = requests->requests().back();
        // The fake describes each created request by kind and token; one send shows that start
        // sent it.
        EXPECT_EQ("refresh rt", request->what);
        EXPECT_EQ(1, request->sends.load());
        if (succeeds) {
            request->callback.lock()->handleResponse(QDJsonValue(QDJsonObjectTag{}));
        } else {
            request->callback.lock()->handleRequestFailure(QDResult(QDError::eBadHandle, "gone"));
        }
        // eBadHandle shows as 2003 followed by its text, and the empty JSON object shows as "{}".
        EXPECT_EQ(Lines{succeeds ? "success {}" : "failure 2003 gone"}, callback->outcomes());
    }
}

TEST(OAuthRefreshTokenFlow, StartFailuresAreReturnedWithoutCallback) {
    struct Case {
        QDResultCode createResult;
        QDResultCode sendResult;
        const char* failure;
    };
    // The first case fails the request's creation, the second its send; start hands each code
    // back, as the expected texts show.
    for (const Case& c :
         {Case{QDError::eNoMemory, QDError::eNoError, "failure 2004 Error returned|Error returned"},
          Case{QDError::eNoError, QDError::eBadState, "failure 2035 Error returned|Error returned"}}) {
        SCOPED_TRACE(c.failure);
        auto requests = std::make_shared<FakeOAuthRequestFactory>();
        requests->createResult = c.createResult;
        requests->sendResult = c.sendResult;
        auto callback = std::make_shared<RecordingFlowCallback>();
        IAuthorizationFlowPtr flow;
        ASSERT_EQ(QDError::eNoError, OAuthRefreshFlowFactory(requests, "").createFlow("rt", flow).getCode());
        EXPECT_EQ(c.failure, describe(flow->start(callback)));
        EXPECT_TRUE(callback->outcomes().empty());
    }
}

TEST(OAuthRefreshTokenFlow, CancelCancelsTheRunningRequestBeforeItReturns) {
    auto requests = std::make_shared<FakeOAuthRequestFactory>();
    auto callback = std::make_shared<RecordingFlowCallback>();
    IAuthorizationFlowPtr flow;
    ASSERT_EQ(QDError::eNoError, OAuthRefreshFlowFactory(requests, "").createFlow("rt", flow).getCode());
    ASSERT_EQ(QDError::eNoError, flow->start(callback).getCode());
    const auto request = requests->requests().back();
    flow->cancel();
    EXPECT_EQ(1, request->cancels.load());
    // A second cancel must not reach the request again.
    flow->cancel();
    EXPECT_EQ(1, request->cancels.load());
    // A response the request still delivers after cancel is not reported.
    request->callback.lock()->handleResponse(QDJsonValue(QDJsonObjectTag{}));
    EXPECT_TRUE(callback->outcomes().empty());
}

}  // namespace
}  // namespace comm::http::auth
