/*
 * Races a flow's cancel on the test thread against the browser's code on a second thread, fifty
 * times. Each round has a new flow and adapter, but the request factory and callback are shared,
 * so the checks at the end cover every round. Either order must end with no report: a code that
 * loses the race is dropped, and a request that was sent is cancelled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "comm/oauth/flow/OAuthCodeGrantFlowFactory.h"
#include "comm/oauth/flow/OAuthCodeGrantTokenFlow.h"
#include "comm/oauth/testing/FakeOAuthRequestFactory.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

// Keeps the target, which the browser thread of the test uses.
class KeepingAdapter : public IOAuthCodeGrantSourceAdapter {
public:
    // Keeps the target the flow hands over and answers success, so start succeeds and the browser
    // thread can reach the flow later.
    QDResult requestCodeGrant(const QDString&, const QDString&, const QDString&, const QDString&,
                              const IOAuthCodeGrantTargetPtr& target) override {
        this->target = target;
        return QDError::eNoError;
    }
    IOAuthCodeGrantTargetPtr target;
};

// Whichever wins, a request that was made is cancelled, and the authorizer hears nothing.
TEST(CodeGrantConcurrency, CancelRacesTheBrowsersCode) {
    const auto requests = std::make_shared<FakeOAuthRequestFactory>();
    const auto callback = std::make_shared<RecordingFlowCallback>();
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const auto adapter = std::make_shared<KeepingAdapter>();
        OAuthCodeGrantFlowFactory factory("https://a/g", "app", "https://app.test/cb", 0, adapter, requests,
                                          "");
        IAuthorizationFlowPtr flow;
        ASSERT_EQ(factory.createFlow(flow).getCode(), QDError::eNoError);
        ASSERT_EQ(flow->start(callback).getCode(), QDError::eNoError);
        std::thread browser(
            [&adapter] { EXPECT_EQ(adapter->target->handleCodeGrant("c").getCode(), QDError::eNoError); });
        flow->cancel();
        browser.join();
    }
    // A round where the cancel won makes no request; a round where the code won must show exactly
    // one send and one cancel, whether the cancel ran before or after the send.
    for (const auto& request : requests->requests()) {
        EXPECT_EQ(request->sends.load(), 1);
        EXPECT_EQ(request->cancels.load(), 1);
    }
    EXPECT_TRUE(callback->outcomes().empty());
}

}  // namespace
}  // namespace comm::http::auth
