#include "app/agent/AuthorizedHttpAgent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/agent/ApiCallbackController.h"
#include "app/agent/ApiCallbackControllerAdapter.h"
#include "app/agent/testing/AgentRig.h"
#include "app/agent/testing/AuthorizedHttpAgentTestPeer.h"
#include "app/agent/testing/FakeResult.h"
#include "app/agent/testing/StderrLines.h"

namespace app::agent {
namespace {

using platform::secrets::SecureBytes;

constexpr char kProfilePath[] = "/admin/rest/v1/me";
constexpr char kRevokePath[] = "/oauth/v1.1/revoke";
// What the agent prints when a revoke was answered.
constexpr char kRevoked[] = "INFO: Token successfully removed.\n";

// An agent over the rig with its callback controller, recording sign-in addresses and responses.
class AgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig_.start());
        controller_->setOAuthCallback([this](const std::string& address) { signIns_.push_back(address); });
        agent_->setCallbackController(std::make_shared<ApiCallbackControllerAdapter>(controller_));
    }

    bool build(const char* grantUri, const SecureBytes& state = {}) {
        const core::AuthSettings settings = rig_.authSettings();
        return agent_->requestAuthorizedHttpAgent(grantUri, settings.authTokenURI().c_str(),
                                                  settings.revokeURI().c_str(),
                                                  settings.redirectURI().c_str(), state.data(), state.size());
    }
    bool build() { return build(rig_.authSettings().authGrantURI().c_str()); }

    // Sends a profile request; its response is appended to responses_.
    bool sendProfile(bool allowOAuth) {
        return agent_->requestAuthorizedResource(
            rig_.address(kProfilePath).c_str(), vantor::http::eHttpMethodGet, nullptr, 0, allowOAuth,
            [this](const api::VTRApiResponse& r) { responses_.push_back(r); });
    }
    int waitForResponse(size_t n) {
        EXPECT_TRUE(testing::runUntil(rig_.loop, [&] { return responses_.size() >= n; }));
        return responses_.size() >= n ? responses_[n - 1].returnCode : -1;
    }

    // Builds the agent anew and signs in through a profile request, the response-th of the test.
    void signIn(size_t response = 1) {
        ASSERT_TRUE(build());
        ASSERT_TRUE(sendProfile(true));
        testing::walkSignIn(rig_.service(), rig_.loop, signIns_, [this](const std::string& address) {
            return agent_->inspectNavigation(address.c_str()) == vantor::kRCodeSuccess;
        });
        ASSERT_EQ(waitForResponse(response), 200);
    }

    SecureBytes persistedState() {
        vantor::types::RefPtr<vantor::types::IMemBlock> block;
        block.ref() = agent_->getPersistedAuthState();
        return block.get() != nullptr ? SecureBytes(block->data(), block->size()) : SecureBytes();
    }

    // Signs in, then revokes with the stand-in holding its answer far longer than the test runs: only
    // the main loop's fake clock lets the revoke's objects go.
    void signInAndRevokeWithoutAnswer() {
        signIn();
        ASSERT_TRUE(rig_.service().control(
            "POST", "/_standin/fail",
            R"({"method": "POST", "path": "/oauth/v1.1/revoke", "preset": "delay", "seconds": 600})"));
        ASSERT_TRUE(agent_->revokeToken());
    }

    // The stand-in's answers to revokes so far.
    std::vector<int> revokeAnswers() {
        std::vector<qdtest::MeetingServiceProcess::Request> log;
        EXPECT_TRUE(rig_.service().requestLog(log));
        std::vector<int> answers;
        for (const auto& request : log) {
            if (request.path == kRevokePath) {
                answers.push_back(request.status);
            }
        }
        return answers;
    }

    testing::AgentRig rig_;
    const std::shared_ptr<ApiCallbackController> controller_ =
        std::make_shared<ApiCallbackController>(rig_.loop);
    std::unique_ptr<AuthorizedHttpAgent> agent_ = std::make_unique<AuthorizedHttpAgent>(rig_.loop);
    std::vector<std::string> signIns_;
    std::vector<api::VTRApiResponse> responses_;
};

TEST_F(AgentTest, WithoutSetUpNothingIsSentRevokedOrPersisted) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(agent_->revokeToken());
    EXPECT_FALSE(sendProfile(true));
    EXPECT_EQ(agent_->getPersistedAuthState(), nullptr);
    EXPECT_EQ(agent_->inspectNavigation("https://localhost/"), 2014u);
    agent_->grantAcquisitionFailure(2028);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(responses_.empty());
}

TEST_F(AgentTest, AFailedRebuildStepLeavesItsObjectAndTheLaterOnesAsTheyWere) {
    signIn();
    const SecureBytes state = persistedState();
    ASSERT_FALSE(state.empty());

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(build(""));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ERROR: Failed to create an OAuth code grant authorizer (2005).\n");
    // The signed-in authoriser and its session still serve, without a new sign-in.
    EXPECT_EQ(persistedState(), state);
    ASSERT_TRUE(sendProfile(false));
    EXPECT_EQ(waitForResponse(2), 200);
    EXPECT_EQ(signIns_.size(), 1u);
}

TEST_F(AgentTest, ARevokeOutlivesTheRebuildThatFollowsIt) {
    signIn();
    {
        testing::StderrLines printed;
        ASSERT_TRUE(agent_->revokeToken());
        // Sign-out rebuilds at once; the revoked authoriser must stay until the revoke is answered.
        ASSERT_TRUE(build());
        ASSERT_TRUE(printed.waitFor(kRevoked));
        EXPECT_EQ(printed.text(), kRevoked);
    }
    EXPECT_EQ(revokeAnswers(), (std::vector<int>{200}));
    EXPECT_EQ(AuthorizedHttpAgentTestPeer(*agent_).keptRevokes(), 0u);
    // The new authoriser has no token: a second revoke finds nothing.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(agent_->revokeToken());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: No token present to revoke.\n");
    EXPECT_EQ(AuthorizedHttpAgentTestPeer(*agent_).keptRevokes(), 0u);
}

TEST_F(AgentTest, ARevokeWithoutAnswerLetsItsObjectsGoAfterTwentySeconds) {
    ASSERT_NO_FATAL_FAILURE(signInAndRevokeWithoutAnswer());
    ASSERT_TRUE(build());
    const AuthorizedHttpAgentTestPeer peer(*agent_);
    EXPECT_EQ(peer.keptRevokes(), 1u);
    rig_.loop.advance(AuthorizedHttpAgent::kRevokeKeep - std::chrono::seconds(1));
    EXPECT_EQ(peer.keptRevokes(), 1u);
    rig_.loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(peer.keptRevokes(), 0u);
}

// A second revoke while the first one's answer is held: the second's outcome lets go of its own
// authoriser and sessions only; the first one's stay until their time.
TEST_F(AgentTest, EachRevokesOutcomeLetsGoOfItsOwnObjects) {
    ASSERT_NO_FATAL_FAILURE(signInAndRevokeWithoutAnswer());
    ASSERT_NO_FATAL_FAILURE(signIn(2));

    {
        testing::StderrLines printed;
        ASSERT_TRUE(agent_->revokeToken());
        ASSERT_TRUE(printed.waitFor(kRevoked));
        EXPECT_EQ(printed.text(), kRevoked);
    }
    const AuthorizedHttpAgentTestPeer peer(*agent_);
    EXPECT_EQ(peer.keptRevokeIds(), (std::vector<uint64_t>{1}));
    rig_.loop.advance(AuthorizedHttpAgent::kRevokeKeep);
    EXPECT_EQ(peer.keptRevokes(), 0u);
}

// A revoke still under way when the agent goes ends later, here failed by the library's stop, which the
// handler hears before the stop returns: its outcome reaches nothing, since the agent cut its revokes'
// link as it went. What watches is AddressSanitizer, whose report on the freed agent must reach the
// standard error.
TEST_F(AgentTest, ARevokesOutcomeAfterTheAgentWentReachesNothing) {
    ASSERT_NO_FATAL_FAILURE(signInAndRevokeWithoutAnswer());
    agent_.reset();
    rig_.stop();
}

TEST(AgentWithoutLibrary, EachBuildStepThatFailsPrintsItsLine) {
    platform::mainloop::ManualMainLoop loop;
    AuthorizedHttpAgent agent(loop);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(agent.requestAuthorizedHttpAgent("https://a/", "https://a/t", "https://a/r",
                                                  "http://127.0.0.1/", nullptr, 0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Failed to create an HTTP session (2007).\n");
}

// The revoke's outcome is only printed; without a pending revoke nothing else happens.
TEST(AgentWithoutLibrary, RevokeOutcomesPrintTheirLines) {
    platform::mainloop::ManualMainLoop loop;
    AuthorizedHttpAgent agent(loop);
    testing::FakeResult withReason(2003, "Timed out");
    testing::FakeResult withoutReason(2003, nullptr);
    ::testing::internal::CaptureStderr();
    agent.onRevokeReceived(1);
    agent.onRevokeFailure(2, &withReason);
    agent.onRevokeFailure(3, &withoutReason);
    agent.onRevokeFailure(4, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "INFO: Token successfully removed.\n"
              "ERROR: Failure when revoking token. Code: 2003 Reason: Timed out\n"
              "ERROR: Failure when revoking token. Code: 2003 Reason: (null)\n"
              "ERROR: Unknown failure when revoking token.\n");
}

}  // namespace
}  // namespace app::agent
