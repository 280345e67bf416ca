/*
 * Drives the password flow through its factory. A fake credentials source records each scope and
 * consumer it is given, and a fake request factory's requests record their description, sends,
 * cancels and callback. The tests cover the one request made from credentials, failures to create
 * or send it, the host's refusal, cancels and a failing source.
 */
#include "comm/oauth/flow/OAuthPasswordTokenFlow.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/oauth/flow/OAuthPasswordFlowFactory.h"
#include "comm/oauth/testing/FakeOAuthRequestFactory.h"

namespace comm::http::auth {
namespace {

using Lines = std::vector<std::string>;

class OAuthPasswordTokenFlowTest : public ::testing::Test {
protected:
    // A started flow whose credentials source holds one consumer.
    void startFlow() {
        OAuthPasswordFlowFactory factory(source, requests, "read write");
        ASSERT_EQ(QDError::eNoError, factory.createFlow(flow).getCode());
        ASSERT_EQ(QDError::eNoError, flow->start(callback).getCode());
        ASSERT_EQ("read write", source->scopes.back());
    }
    IHttpCredentialsConsumerPtr consumer() const { return source->consumers.back(); }

    std::shared_ptr<FakeCredentialsSource> source = std::make_shared<FakeCredentialsSource>();
    std::shared_ptr<FakeOAuthRequestFactory> requests = std::make_shared<FakeOAuthRequestFactory>();
    std::shared_ptr<RecordingFlowCallback> callback = std::make_shared<RecordingFlowCallback>();
    IAuthorizationFlowPtr flow;
};

// The description "password user pw" shows the credentials reach the request factory as given; the
// request's own callback, the flow, delivers the answer as "success {}".
TEST_F(OAuthPasswordTokenFlowTest, CredentialsBecomeOnePasswordRequest) {
    startFlow();
    EXPECT_EQ(QDError::eNoError, consumer()->acceptCredentials("user", "pw").getCode());
    const auto sent = requests->requests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("password user pw", sent[0]->what);
    EXPECT_EQ(1, sent[0]->sends.load());
    sent[0]->callback.lock()->handleResponse(QDJsonValue(QDJsonObjectTag{}));
    EXPECT_EQ(Lines{"success {}"}, callback->outcomes());
}

// Fixture state carries across cases, so each case sets a fresh callback and both fake results
// before starting. One line per case shows the failure was reported once, with no request answer
// needed.
TEST_F(OAuthPasswordTokenFlowTest, FailuresReachTheCallbackOnce) {
    struct Case {
        const char* name;
        QDResultCode createResult;
        QDResultCode sendResult;
        std::string outcome;
    };
    const Case cases[] = {
        {"create fails", QDError::eNoMemory, QDError::eNoError, "failure 2004 "},
        {"send fails", QDError::eNoError, QDError::eBadState, "failure 2035 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callback = std::make_shared<RecordingFlowCallback>();
        requests->createResult = c.createResult;
        requests->sendResult = c.sendResult;
        startFlow();
        EXPECT_EQ(QDError::eNoError, consumer()->acceptCredentials("user", "pw").getCode());
        EXPECT_EQ(Lines{c.outcome}, callback->outcomes());
    }
}

// The expected line joins the host's text and the flow's added "Error occurred" with a bar, under
// the host's code.
TEST_F(OAuthPasswordTokenFlowTest, CredentialsNotAvailableAddsOneLine) {
    startFlow();
    EXPECT_EQ(QDError::eNoError,
              consumer()->credentialsNotAvailable(QDResult(QDError::eNoAccess, "User cancelled")).getCode());
    EXPECT_EQ(Lines{"failure 2006 User cancelled|Error occurred"}, callback->outcomes());
}

// In the first part, neither the credentials nor the refusal leads anywhere after the cancel. In
// the second, the request is running when cancel comes twice: it is cancelled once, and finish
// drops its later failure.
TEST_F(OAuthPasswordTokenFlowTest, CancelStopsEveryLaterStep) {
    startFlow();
    flow->cancel();
    EXPECT_EQ(QDError::eNoError, consumer()->acceptCredentials("user", "pw").getCode());
    EXPECT_EQ(QDError::eNoError, consumer()->credentialsNotAvailable(QDResult(QDError::eNoAccess)).getCode());
    EXPECT_TRUE(requests->requests().empty());
    EXPECT_TRUE(callback->outcomes().empty());

    // A running request is cancelled, and its late answer is not reported.
    startFlow();
    EXPECT_EQ(QDError::eNoError, consumer()->acceptCredentials("user", "pw").getCode());
    const auto running = requests->requests().back();
    flow->cancel();
    flow->cancel();
    EXPECT_EQ(1, running->cancels.load());
    running->callback.lock()->handleRequestFailure(QDResult(QDError::eIOError));
    EXPECT_TRUE(callback->outcomes().empty());
}

// A failing source makes start fail with "Error returned", and the same flow starts again once the
// source succeeds. After the test drops the flow, the consumer's weak hold finds nothing, so the
// credentials make no request.
TEST_F(OAuthPasswordTokenFlowTest, StartFailsWithTheSourceAndADroppedFlowIsNotReached) {
    source->result = QDError::eNotInitialized;
    OAuthPasswordFlowFactory factory(source, requests, "");
    ASSERT_EQ(QDError::eNoError, factory.createFlow(flow).getCode());
    EXPECT_EQ("failure 2007 Error returned", describe(flow->start(callback)));

    source->result = QDError::eNoError;
    ASSERT_EQ(QDError::eNoError, flow->start(callback).getCode());
    flow.reset();
    EXPECT_EQ(QDError::eNoError, consumer()->acceptCredentials("user", "pw").getCode());
    EXPECT_TRUE(requests->requests().empty());
    EXPECT_TRUE(callback->outcomes().empty());
}

}  // namespace
}  // namespace comm::http::auth
