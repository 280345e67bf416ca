#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {
namespace {

// Writes what it hears, and whether a failure report still lived after the call.
class RecordingRevokeHandler : public vantor::auth::IOAuthRevokeHandler {
public:
    void onRevokeReceived() override { heard.push_back("received"); }
    void onRevokeFailure(vantor::types::IResult* failure) override {
        heard.push_back("failure " + std::to_string(failure->code()) + " " + failure->reason());
        // The report lives for the call: one reference more is ours to give back.
        countDuringCall = failure->retain();
        failure->release();
    }

    std::vector<std::string> heard;
    uint32_t countDuringCall = 0;
};

TEST(OAuthRevokeHandlerAdapter, TellsTheHostTheOutcome) {
    RecordingRevokeHandler host;
    OAuthRevokeHandlerAdapter adapter(&host);
    EXPECT_EQ(adapter.onRevokeReceived().getCode(), QDError::eNoError);
    EXPECT_EQ(adapter.onRevokeFailure(QDResult(QDHttpError::eBadRequest, "invalid_request")).getCode(),
              QDError::eNoError);
    ASSERT_EQ(host.heard.size(), 2u);
    EXPECT_EQ(host.heard[0], "received");
    EXPECT_EQ(host.heard[1], "failure 3400 invalid_request");
    EXPECT_EQ(host.countDuringCall, 2u);
}

}  // namespace
}  // namespace endpoint::auth
