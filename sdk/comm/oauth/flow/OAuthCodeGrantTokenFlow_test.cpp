/*
 * Drives the code-grant flow through its factory, with a recording adapter in the browser's place
 * and a fake request factory. Its requests record what they carry, how often they were sent and
 * cancelled, and the callback they answer to. The tests check the redirect each mode puts on both
 * requests and that only the first browser outcome counts. They also check how failures and
 * cancels reach the authorizer's callback, a failing adapter and a code given up front.
 */
#include "comm/oauth/flow/OAuthCodeGrantTokenFlow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/oauth/flow/OAuthCodeGrantFlowFactory.h"
#include "comm/oauth/flow/TokenCodeGrantSourceAdapter.h"
#include "comm/oauth/testing/FakeOAuthRequestFactory.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAre;

// Keeps the target and what it was asked for; the test plays the browser through the target.
class RecordingAdapter : public IOAuthCodeGrantSourceAdapter {
public:
    // Records the four values joined by spaces, so a test compares them in one string. It keeps
    // the target so the test can play the browser, and answers result, which a test can set to
    // make the start fail.
    QDResult requestCodeGrant(const QDString& grantUri, const QDString& clientId, const QDString& redirectUri,
                              const QDString& scope, const IOAuthCodeGrantTargetPtr& target) override {
        asked = std::string(grantUri.c_str()) + " " + clientId.c_str() + " " + redirectUri.c_str() + " " +
                scope.c_str();
        this->target = target;
        return result;
    }
    QDResultCode result = QDError::eNoError;
    std::string asked;
    IOAuthCodeGrantTargetPtr target;
};

class OAuthCodeGrantTokenFlowTest : public ::testing::Test {
protected:
    // A flow of redirect mode mode, started.
    void startFlow(uint32_t mode = 0) {
        OAuthCodeGrantFlowFactory factory("https://a/g", "app", "https://app.test/cb", mode, adapter,
                                          requests, "read");
        ASSERT_EQ(factory.createFlow(flow).getCode(), QDError::eNoError);
        ASSERT_EQ(flow->start(callback).getCode(), QDError::eNoError);
        ASSERT_NE(adapter->target, nullptr);
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> lines;
        for (const auto& request : requests->requests()) {
            lines.push_back(request->what + " sent " + std::to_string(request->sends.load()) + " cancelled " +
                            std::to_string(request->cancels.load()));
        }
        return lines;
    }

    const std::shared_ptr<RecordingAdapter> adapter = std::make_shared<RecordingAdapter>();
    const std::shared_ptr<FakeOAuthRequestFactory> requests = std::make_shared<FakeOAuthRequestFactory>();
    const std::shared_ptr<RecordingFlowCallback> callback = std::make_shared<RecordingFlowCallback>();
    IAuthorizationFlowPtr flow;
};

// Modes 0 and 7 keep the given redirect, and modes 1 and 2 put the two out-of-band forms in its
// place. The same value must reach both the adapter's request and the token request, whose
// description ends with it.
TEST_F(OAuthCodeGrantTokenFlowTest, TheRedirectModeDecidesTheUriTheRequestsCarry) {
    const struct {
        uint32_t mode;
        const char* redirect;
    } cases[] = {
        {0, "https://app.test/cb"},
        {1, "urn:ietf:wg:oauth:2.0:oob"},
        {2, "urn:ietf:wg:oauth:2.0:oob:auto"},
        {7, "https://app.test/cb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        startFlow(c.mode);
        EXPECT_EQ(adapter->asked, std::string("https://a/g app ") + c.redirect + " read");
        EXPECT_EQ(adapter->target->handleCodeGrant("c1").getCode(), QDError::eNoError);
        ASSERT_FALSE(requests->requests().empty());
        EXPECT_EQ(requests->requests().back()->what, std::string("code c1 ") + c.redirect);
    }
}

// The repeated code and the later failure both answer success yet change nothing: there is one
// request, sent once, and only its answer reaches the callback, as "success {}".
TEST_F(OAuthCodeGrantTokenFlowTest, TheFirstCodeIsTradedOnceAndLaterOutcomesAreDropped) {
    startFlow();
    EXPECT_EQ(adapter->target->handleCodeGrant("c1").getCode(), QDError::eNoError);
    EXPECT_EQ(adapter->target->handleCodeGrant("c1").getCode(), QDError::eNoError);
    EXPECT_EQ(adapter->target->handleFailure(QDResult(QDError::eUserCanceled, "closed")).getCode(),
              QDError::eNoError);
    EXPECT_THAT(sent(), ElementsAre("code c1 https://app.test/cb sent 1 cancelled 0"));
    requests->requests()[0]->callback.lock()->handleResponse(QDJsonValue(QDJsonObjectTag{}));
    EXPECT_EQ(callback->outcomes(), Lines{"success {}"});
}

// The cases share the adapter and request factory, but each has a fresh callback, so the single
// expected line shows the failure arrived once. In the browser case the code that follows the
// failure is dropped; in the other two, the callback hears the fake's create or send result.
TEST_F(OAuthCodeGrantTokenFlowTest, BrowserAndRequestFailuresReachTheCallbackOnce) {
    const struct {
        const char* name;
        QDResultCode createResult;
        QDResultCode sendResult;
        bool browserFails;
        std::string outcome;
    } cases[] = {
        {"browser", QDError::eNoError, QDError::eNoError, true, "failure 2028 closed"},
        {"create", QDError::eNoMemory, QDError::eNoError, false, "failure 2004 "},
        {"send", QDError::eNoError, QDError::eBadState, false, "failure 2035 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        requests->createResult = c.createResult;
        requests->sendResult = c.sendResult;
        auto heard = std::make_shared<RecordingFlowCallback>();
        OAuthCodeGrantFlowFactory factory("https://a/g", "app", "https://app.test/cb", 0, adapter, requests,
                                          "");
        ASSERT_EQ(factory.createFlow(flow).getCode(), QDError::eNoError);
        ASSERT_EQ(flow->start(heard).getCode(), QDError::eNoError);
        if (c.browserFails) {
            EXPECT_EQ(adapter->target->handleFailure(QDResult(QDError::eUserCanceled, "closed")).getCode(),
                      QDError::eNoError);
        }
        EXPECT_EQ(adapter->target->handleCodeGrant("c1").getCode(), QDError::eNoError);
        EXPECT_EQ(heard->outcomes(), Lines{c.outcome});
    }
}

// Three parts run on one fixture, and requests accumulate across them, so the final size of 1
// counts the second part's request: the third part added none.
TEST_F(OAuthCodeGrantTokenFlowTest, CancelStopsTheSignInAndTheRequest) {
    // Before the code: nothing is sent.
    startFlow();
    flow->cancel();
    EXPECT_EQ(adapter->target->handleCodeGrant("c1").getCode(), QDError::eNoError);
    EXPECT_EQ(adapter->target->handleFailure(QDResult(QDError::eUserCanceled, "closed")).getCode(),
              QDError::eNoError);
    EXPECT_TRUE(requests->requests().empty());

    // While the request runs: it is cancelled, and its late answer reports nothing.
    startFlow();
    EXPECT_EQ(adapter->target->handleCodeGrant("c2").getCode(), QDError::eNoError);
    flow->cancel();
    // The second cancel must not cancel the request again; sent() shows one cancel.
    flow->cancel();
    EXPECT_THAT(sent(), ElementsAre("code c2 https://app.test/cb sent 1 cancelled 1"));
    requests->requests()[0]->callback.lock()->handleResponse(QDJsonValue(QDJsonObjectTag{}));
    EXPECT_TRUE(callback->outcomes().empty());

    // A flow gone before the browser answers: the target does nothing.
    startFlow();
    const IOAuthCodeGrantTargetPtr target = adapter->target;
    // Drops the test's reference to the flow; the adapter's target holds it only weakly, and the
    // test expects the code that follows to reach no flow.
    flow.reset();
    EXPECT_EQ(target->handleCodeGrant("c3").getCode(), QDError::eNoError);
    EXPECT_EQ(requests->requests().size(), 1u);
}

// The adapter's failure comes back from start with its own code and the text "Error returned", and
// no flow outcome is reported.
TEST_F(OAuthCodeGrantTokenFlowTest, AdapterFailuresFailTheStartWithoutACallback) {
    adapter->result = QDError::eNoMemory;
    OAuthCodeGrantFlowFactory factory("https://a/g", "app", "https://app.test/cb", 0, adapter, requests, "");
    ASSERT_EQ(factory.createFlow(flow).getCode(), QDError::eNoError);
    const QDResult started = flow->start(callback);
    EXPECT_EQ(started.getCode(), QDError::eNoMemory);
    EXPECT_EQ(linesWithoutLocations(started), "Error returned");
    EXPECT_TRUE(callback->outcomes().empty());
}

// A code given up front is under way when start returns.
TEST_F(OAuthCodeGrantTokenFlowTest, ACodeGivenUpFrontIsSentDuringStart) {
    // Mode 1 makes the redirect the first out-of-band form. The adapter built with a code hands it
    // over inside start, so the request has already been sent when start returns.
    OAuthCodeGrantFlowFactory factory("https://a/g", "app", "https://app.test/cb", 1,
                                      std::make_shared<TokenCodeGrantSourceAdapter>("given-code"), requests,
                                      "");
    ASSERT_EQ(factory.createFlow(flow).getCode(), QDError::eNoError);
    ASSERT_EQ(flow->start(callback).getCode(), QDError::eNoError);
    EXPECT_THAT(sent(), ElementsAre("code given-code urn:ietf:wg:oauth:2.0:oob sent 1 cancelled 0"));
}

}  // namespace
}  // namespace comm::http::auth
