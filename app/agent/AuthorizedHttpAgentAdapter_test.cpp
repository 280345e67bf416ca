/*
 * Tests the adapter end to end against the rig's service. The fixture builds adapters restored
 * from a given state and records every sign-in address and response in order. The tests cover a
 * browser sign-in, saving the state and a restored adapter that refreshes without the browser.
 * They also check that no secret reaches the log, the failure codes of a sign-in without a token
 * or a code, the JSON bodies, and the static helpers.
 */
#include "app/agent/AuthorizedHttpAgentAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/agent/testing/AgentRig.h"
#include "app/core/AppLog.h"

namespace app::agent {
namespace {

using platform::secrets::SecureBytes;
using testing::AgentRig;
using testing::browse;
using testing::runUntil;

// Paths on the rig's service, turned into full addresses by rig_.address.
constexpr char kMePath[] = "/admin/rest/v1/me";
constexpr char kMeetingsPath[] = "/PLV/rest/v2/meetings";
constexpr char kAuthorizePath[] = "/oauth/v1.1/authorize";
constexpr char kTokenPath[] = "/oauth/v1.1/access_token";

// An adapter over the rig, with the sign-in addresses and the responses it heard, in order.
class AdapterSignInTest : public ::testing::Test {
protected:
    // Every fixture test needs the service running before any adapter is made.
    void SetUp() override { ASSERT_TRUE(rig_.start()); }

    // A new adapter restored from state, recording into this fixture.
    std::unique_ptr<AuthorizedHttpAgentAdapter> makeAdapter(const SecureBytes& state = {}) {
        auto adapter =
            std::make_unique<AuthorizedHttpAgentAdapter>(rig_.loop, rig_.authSettings(), rig_.keychain);
        // With the default empty state the adapter has no token, so its first request that may
        // sign in records one address in signIns_.
        EXPECT_TRUE(adapter->initializeAuthorizedHttpAgentWithCallbackObject(
            [this](const std::string& address) { signIns_.push_back(address); }, state));
        return adapter;
    }

    // Sends a request whose response is appended to responses_.
    bool send(AuthorizedHttpAgentAdapter& adapter, const std::string& path, int type, bool allowOAuth,
              const nlohmann::json* data = nullptr) {
        // Every response of this fixture goes to responses_ in arrival order on the main loop,
        // whichever adapter sent it.
        return adapter.requestAuthorizedResource(
            rig_.address(path), type, data, allowOAuth,
            [this](const api::VTRApiResponse& r) { responses_.push_back(r); });
    }

    // Waits for the n-th response.
    const api::VTRApiResponse& response(size_t n) {
        // n counts from 1. If the wait times out, a static empty response is returned instead of
        // indexing past the end, and the EXPECT records the failure.
        EXPECT_TRUE(runUntil(rig_.loop, [&] { return responses_.size() >= n; }));
        static const api::VTRApiResponse none;
        return responses_.size() >= n ? responses_[n - 1] : none;
    }

    // Signs in through the scripted user on the profile request; the redirect locations walked.
    std::vector<std::string> signIn(AuthorizedHttpAgentAdapter& adapter) {
        // The profile request may sign in, so it starts the browser flow that walkSignIn then
        // plays. Its response is the one the sign-in unblocks.
        EXPECT_TRUE(send(adapter, kMePath, AuthorizedHttpAgentAdapter::kGet, true));
        return testing::walkSignIn(rig_.service(), rig_.loop, signIns_, [&](const std::string& address) {
            return adapter.inspectNavigation(address);
        });
    }

    // A copy of every request the service has seen so far, in order.
    std::vector<qdtest::MeetingServiceProcess::Request> requestLog() {
        std::vector<qdtest::MeetingServiceProcess::Request> log;
        EXPECT_TRUE(rig_.service().requestLog(log));
        return log;
    }

    AgentRig rig_;
    std::vector<std::string> signIns_;
    std::vector<api::VTRApiResponse> responses_;
};

TEST_F(AdapterSignInTest, SignsInOnceSavesTheStateAndARestoredAgentRefreshesWithoutTheBrowser) {
    core::AppLog::Capture capture;
    ::testing::internal::CaptureStderr();
    const auto adapter = makeAdapter();
    const std::vector<std::string> locations = signIn(*adapter);
    ASSERT_EQ(signIns_.size(), 1u);
    // rfind at position 0 is a prefix test: the sign-in address must be the authorize address
    // followed by its query.
    EXPECT_EQ(signIns_[0].rfind(rig_.address(kAuthorizePath) + "?", 0), 0u) << signIns_[0];

    const api::VTRApiResponse& me = response(1);
    EXPECT_EQ(me.returnCode, 200);
    // Sent with allowOAuth true, so the response is not silent.
    EXPECT_FALSE(me.silent);
    ASSERT_TRUE(me.response());
    EXPECT_TRUE(me.response()->contains("email"));

    // A create answer carries an access code, which no log line may show.
    const nlohmann::json event = {{"subject", "Planning"}, {"meetingType", "recurring"}};
    ASSERT_TRUE(send(*adapter, kMeetingsPath, AuthorizedHttpAgentAdapter::kPost, true, &event));
    const api::VTRApiResponse& created = response(2);
    EXPECT_EQ(created.returnCode, 200);
    ASSERT_TRUE(created.response());
    // The JSON pointer reads audio.accessCode from the create's answer, and an empty string if it
    // is absent.
    const std::string accessCode = created.response()->value("/audio/accessCode"_json_pointer, "");
    EXPECT_FALSE(accessCode.empty());

    adapter->saveAuthData();
    // What saveAuthData stored under the credentials key is read back straight from the rig's
    // keychain.
    const SecureBytes saved = rig_.keychain.loadData(keychain::VTRKeychainKeyCredentials);
    ASSERT_FALSE(saved.empty());
    const std::string errors = ::testing::internal::GetCapturedStderr();

    // Nothing secret in the log or on standard error: the code and state of the redirect, the access code,
    // the saved state, a bearer header.
    ASSERT_EQ(locations.size(), 2u);
    // The second redirect location carries the code and the state in its query.
    const std::string query = locations[1].substr(locations[1].find('?') + 1);
    std::vector<std::string> secrets = {accessCode, "Bearer ",
                                        std::string(saved.data(), saved.data() + saved.size())};
    // Splits the query at each '&' and keeps the text after '='. With no '&', find gives npos and
    // min clips it to the size. With no '=', npos + 1 wraps to 0 and the whole pair is kept. For
    // example, "code=ab&state=cd" yields "ab" and "cd".
    for (size_t start = 0; start < query.size();) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        secrets.push_back(pair.substr(pair.find('=') + 1));
        start = end + 1;
    }
    // The whole query of the sign-in address, with its state and challenge, is also treated as
    // secret.
    secrets.push_back(signIns_[0].substr(signIns_[0].find('?') + 1));
    for (const std::string& secret : secrets) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(capture.contains(secret));
        EXPECT_EQ(errors.find(secret), std::string::npos);
    }
    // The log does show the authorize address itself, quoted and without its query.
    EXPECT_TRUE(capture.contains("Start OAuth with: \"" + rig_.address(kAuthorizePath) + "\""));

    // A new agent restored from the saved state refreshes its token without the browser.
    const size_t before = requestLog().size();
    const auto restored = makeAdapter(saved);
    // allowOAuth is false. Success therefore proves the saved state alone was enough, with no
    // browser.
    ASSERT_TRUE(send(*restored, kMePath, AuthorizedHttpAgentAdapter::kGet, false));
    EXPECT_EQ(response(3).returnCode, 200);
    EXPECT_TRUE(response(3).silent);
    EXPECT_EQ(signIns_.size(), 1u);
    const auto log = requestLog();
    std::vector<std::string> paths;
    for (size_t i = before; i < log.size(); ++i) {
        // Each entry becomes "METHOD path", with the query cut off.
        paths.push_back(log[i].method + " " + log[i].path.substr(0, log[i].path.find('?')));
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{std::string("POST ") + kTokenPath, std::string("GET ") + kMePath}));
    // Exactly two requests: one token refresh, then the profile. There is no authorize request.
    ASSERT_EQ(log.size(), before + 2);
    // The token request used the refresh grant rather than a new code.
    EXPECT_EQ(log[before].body.at("grant_type"), "refresh_token");
}

// No state, and the request may not sign in.
TEST_F(AdapterSignInTest, WithoutTokenARequestThatMayNotSignInFailsSilentlyWith2020) {
    const auto adapter = makeAdapter();
    // The request is still sent, in that requestAuthorizedResource returns true, but the failure
    // comes back through the callback.
    ASSERT_TRUE(send(*adapter, kMePath, AuthorizedHttpAgentAdapter::kGet, false));
    const api::VTRApiResponse& failed = response(1);
    EXPECT_EQ(failed.returnCode, 2020);
    EXPECT_TRUE(failed.silent);
    EXPECT_TRUE(signIns_.empty());
    // The failure arises in the agent before anything reaches the service.
    EXPECT_TRUE(requestLog().empty());
}

TEST_F(AdapterSignInTest, ASignInThatEndsWithoutACodeFailsTheWaitingRequestWithItsCode) {
    // Each case sets how the service answers the sign-in and how the scripted user behaves, along
    // with the code the waiting request must fail with.
    const struct {
        const char* name;
        const char* outcome;  // the stand-in's sign-in outcome
        const char* mode;     // the scripted user's
        int code;
    } cases[] = {
        {"the user denies", "grant", "deny", 2025},
        {"the state comes back changed", "change-state", "sign-in", 2025},
        {"the user gives up", "grant", "give-up", 2028},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are cleared so that response(1) and signIns_[0] refer to this case.
        responses_.clear();
        signIns_.clear();
        // Sets the service's sign-in outcome before the new adapter starts its flow.
        ASSERT_TRUE(rig_.service().control("POST", "/_standin/signin",
                                           std::string("{\"outcome\": \"") + c.outcome + "\"}"));
        // A fresh adapter for each case starts with no token, so each case signs in anew.
        const auto adapter = makeAdapter();
        ASSERT_TRUE(send(*adapter, kMePath, AuthorizedHttpAgentAdapter::kGet, true));
        ASSERT_TRUE(runUntil(rig_.loop, [&] { return !signIns_.empty(); }));
        // The scripted user browses from the sign-in address in this case's mode and returns the
        // redirect locations it reached.
        const std::vector<std::string> locations = browse(rig_.service(), signIns_[0], c.mode);
        if (std::string(c.mode) == "give-up") {
            // A user who gives up reaches no redirect, so the adapter has to be told directly that
            // acquisition failed.
            EXPECT_TRUE(locations.empty());
            adapter->grantAcquisitionFailure();
        } else {
            ASSERT_FALSE(locations.empty());
            // The last location is the redirect address. inspectNavigation answers false there and
            // the library completes the request, here with a failure.
            EXPECT_FALSE(adapter->inspectNavigation(locations.back()));
        }
        const api::VTRApiResponse& failed = response(1);
        EXPECT_EQ(failed.returnCode, c.code);
        EXPECT_FALSE(failed.silent);
        // A failed request still delivers an empty JSON object rather than no body.
        EXPECT_EQ(failed.response(), nlohmann::json::object());
    }
}

TEST_F(AdapterSignInTest, BodiesGoAsPrettyJsonAndOnlyWhenThereIsData) {
    const auto adapter = makeAdapter();
    // Signs in so the create and delete below need no browser.
    signIn(*adapter);
    ASSERT_EQ(response(1).returnCode, 200);
    const nlohmann::json event = {{"subject", "Review"}, {"meetingType", "recurring"}};
    ASSERT_TRUE(send(*adapter, kMeetingsPath, AuthorizedHttpAgentAdapter::kPost, true, &event));
    ASSERT_EQ(response(2).returnCode, 200);
    const std::string id = response(2).response()->value("meetingId", "");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(
        send(*adapter, std::string(kMeetingsPath) + "/" + id, AuthorizedHttpAgentAdapter::kDelete, false));
    // The service answers the delete with 204.
    EXPECT_EQ(response(3).returnCode, 204);

    const auto log = requestLog();
    ASSERT_GE(log.size(), 2u);
    // The POST is second from the end, just before the DELETE.
    const auto& post = log[log.size() - 2];
    EXPECT_EQ(post.method, "POST");
    // The service's log reads the body as a map of keys to strings, so only the fields, not the
    // layout, are compared here.
    EXPECT_EQ(post.body,
              (std::map<std::string, std::string>{{"meetingType", "recurring"}, {"subject", "Review"}}));
    const auto& deletion = log.back();
    EXPECT_EQ(deletion.method, "DELETE");
    EXPECT_TRUE(deletion.body.empty());
    // Without data the request carries no content type at all.
    EXPECT_EQ(deletion.contentType, "");
}

// The helpers are static, so this test needs no rig.
TEST(AuthorizedHttpAgentAdapterStatics, SerialisesPrettyJsonAndNothingForNoneOrBadText) {
    EXPECT_EQ(AuthorizedHttpAgentAdapter::serializeData(nullptr), "");
    const nlohmann::json event = {{"subject", "Review"}, {"meetingType", "recurring"}};
    // Pretty printing uses two-space indentation with keys sorted, since a nlohmann object keeps
    // its keys in order. That is why meetingType comes before subject.
    EXPECT_EQ(AuthorizedHttpAgentAdapter::serializeData(&event),
              "{\n  \"meetingType\": \"recurring\",\n  \"subject\": \"Review\"\n}");
    core::AppLog::Capture capture;
    // A string the JSON writer rejects makes dump throw. serializeData catches the error, logs it
    // and returns an empty string.
    const nlohmann::json bad = {{"subject", std::string("\xFF")}};
    EXPECT_EQ(AuthorizedHttpAgentAdapter::serializeData(&bad), "");
    EXPECT_TRUE(capture.contains("bv_jsonStringWithPrettyPrint: error: "));
    // Each request type from kGet to kOptions maps to the same number.
    for (int type = AuthorizedHttpAgentAdapter::kGet; type <= AuthorizedHttpAgentAdapter::kOptions; ++type) {
        EXPECT_EQ(AuthorizedHttpAgentAdapter::getVantorHttpMethodFrom(type), type);
    }
}

}  // namespace
}  // namespace app::agent
