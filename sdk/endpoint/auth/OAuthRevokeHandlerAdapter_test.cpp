#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {
namespace {

// Writes what it hears, whether a failure report still lived after the call, and whether what the
// revoke's keeper kept was still there during the call.
class RecordingRevokeHandler : public vantor::auth::IOAuthRevokeHandler {
public:
    void onRevokeReceived() override { heard.push_back(std::string("received") + keptNote()); }
    void onRevokeFailure(vantor::types::IResult* failure) override {
        heard.push_back("failure " + std::to_string(failure->code()) + " " + failure->reason() + keptNote());
        // The report lives for the call: one reference more is ours to give back.
        countDuringCall = failure->retain();
        failure->release();
    }

    std::vector<std::string> heard;
    uint32_t countDuringCall = 0;
    std::weak_ptr<int> kept;

private:
    std::string keptNote() const { return kept.expired() ? "" : " (kept)"; }
};

// Each outcome reaches the host, and what the keeper kept for the revoke goes only after the call.
TEST(OAuthRevokeHandlerAdapter, TellsTheHostTheOutcomeThenLetsGoOfWhatWasKept) {
    const struct {
        const char* name;
        bool fails;
        const char* heard;
    } cases[] = {
        {"received", false, "received (kept)"},
        {"failed", true, "failure 3400 invalid_request (kept)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRevokeHandler host;
        const auto keeper = std::make_shared<http::HttpRequestKeeper>();
        OAuthRevokeHandlerAdapter adapter(&host, keeper);
        {
            const auto authorizer = std::make_shared<int>(0);
            host.kept = authorizer;
            keeper->keep(authorizer);
        }
        const QDResult answer =
            c.fails ? adapter.onRevokeFailure(QDResult(QDHttpError::eBadRequest, "invalid_request"))
                    : adapter.onRevokeReceived();
        EXPECT_EQ(answer.getCode(), QDError::eNoError);
        ASSERT_EQ(host.heard.size(), 1u);
        EXPECT_EQ(host.heard[0], c.heard);
        EXPECT_TRUE(host.kept.expired());
        EXPECT_EQ(host.countDuringCall, c.fails ? 2u : 0u);
        // The end has come: nothing is kept from now on.
        const auto late = std::make_shared<int>(0);
        keeper->keep(late);
        EXPECT_EQ(late.use_count(), 1);
    }
}

}  // namespace
}  // namespace endpoint::auth
