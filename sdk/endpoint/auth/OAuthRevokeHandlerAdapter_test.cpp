#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "endpoint/sdk/api/HostCalls.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {
namespace {

// Writes what it hears, whether a failure report still lived after the call, and whether what the
// revoke kept was still there during the call.
class RecordingRevokeHandler : public vantor::auth::IOAuthRevokeHandler {
public:
    void onRevokeReceived() override { heard.push_back(std::string("received") + keptNote()); }
    void onRevokeFailure(vantor::types::IResult* failure) override {
        // Without the place a failure was made at.
        const std::string reason = failure->reason();
        heard.push_back("failure " + std::to_string(failure->code()) + " " +
                        reason.substr(0, reason.find(" at ")) + keptNote());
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

// A host's handler, its revoke's adapter, and an authoriser the revoke keeps.
struct KeptRevoke {
    KeptRevoke() {
        const auto authorizer = std::make_shared<int>(0);
        host.kept = authorizer;
        adapter->keep(authorizer);
    }

    RecordingRevokeHandler host;
    const std::shared_ptr<OAuthRevokeHandlerAdapter> adapter =
        std::make_shared<OAuthRevokeHandlerAdapter>(&host);
};

// Each outcome reaches the host, and what was kept for the revoke goes only after the call.
TEST(OAuthRevokeHandlerAdapter, TellsTheHostTheOutcomeThenLetsGoOfWhatWasKept) {
    // Outside a run: a stop of an earlier test closed the host's door.
    sdk::api::HostCalls::open();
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
        KeptRevoke revoke;
        RecordingRevokeHandler& host = revoke.host;
        const QDResult answer =
            c.fails ? revoke.adapter->onRevokeFailure(QDResult(QDHttpError::eBadRequest, "invalid_request"))
                    : revoke.adapter->onRevokeReceived();
        EXPECT_EQ(answer.getCode(), QDError::eNoError);
        ASSERT_EQ(host.heard.size(), 1u);
        EXPECT_EQ(host.heard[0], c.heard);
        EXPECT_TRUE(host.kept.expired());
        EXPECT_EQ(host.countDuringCall, c.fails ? 2u : 0u);
        // The end has come: nothing is kept from now on.
        const auto late = std::make_shared<int>(0);
        revoke.adapter->keep(late);
        EXPECT_EQ(late.use_count(), 1);
    }
}

// The host hears the first outcome only, whether the flow's or the library's stop, and the stop lets go
// of what was kept as an outcome does.
TEST(OAuthRevokeHandlerAdapter, TheHostHearsTheFirstOutcomeOnly) {
    // Outside a run: a stop of an earlier test closed the host's door.
    sdk::api::HostCalls::open();
    enum class Outcome { kReceived, kFailed, kStop };
    const struct {
        const char* name;
        Outcome first;
        Outcome second;
        const char* heard;
    } cases[] = {
        {"stop, then received", Outcome::kStop, Outcome::kReceived,
         "failure 2007 Library stopped before the revoke ended (kept)"},
        {"stop, then failed", Outcome::kStop, Outcome::kFailed,
         "failure 2007 Library stopped before the revoke ended (kept)"},
        {"received, then stop", Outcome::kReceived, Outcome::kStop, "received (kept)"},
        {"failed, then received", Outcome::kFailed, Outcome::kReceived, "failure 2010 reset (kept)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeptRevoke revoke;
        RecordingRevokeHandler& host = revoke.host;
        for (const Outcome outcome : {c.first, c.second}) {
            if (outcome == Outcome::kStop) {
                revoke.adapter->stop();
            } else {
                const QDResult answer =
                    outcome == Outcome::kFailed
                        ? revoke.adapter->onRevokeFailure(QDResult(QDError::eIOError, "reset"))
                        : revoke.adapter->onRevokeReceived();
                EXPECT_EQ(answer.getCode(), QDError::eNoError);
            }
            EXPECT_TRUE(host.kept.expired());
        }
        ASSERT_EQ(host.heard.size(), 1u);
        EXPECT_EQ(host.heard[0], c.heard);
    }
}

}  // namespace
}  // namespace endpoint::auth
