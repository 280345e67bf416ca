#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/oauth/authorizer/OAuthAuthorizer.h"
#include "comm/oauth/testing/AuthorizerRig.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// The lines of log after it holds count of them, sorted, for outcomes whose order threads decide.
std::vector<std::string> sortedAfter(const EventLog& log, size_t count) {
    std::vector<std::string> lines = log.waitForLines(count);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Ends the running flow with the next token response once it has started, as the notify worker does.
std::thread endFlowOnceStarted(AuthorizerRig& rig, const std::string& startLine) {
    return std::thread([&rig, startLine] {
        for (size_t seen = 1;; ++seen) {
            const std::vector<std::string> lines = rig.log.waitForLines(seen);
            if (std::find(lines.begin(), lines.end(), startLine) != lines.end()) {
                break;
            }
            if (lines.size() < seen) {
                ADD_FAILURE() << "the flow never started";
                return;
            }
            seen = lines.size();
        }
        rig.run("succeed");
    });
}

TEST(OAuthAuthorizerConcurrency, ConsumersOnEightThreadsShareOneRefresh) {
    constexpr size_t kThreads = 8;
    AuthorizerRig rig("rt0", kThreads);
    rig.build();
    std::thread notify = endFlowOnceStarted(rig, "start refresh rt0");
    std::vector<std::thread> askers;
    std::atomic<int> refused{0};
    for (size_t i = 0; i < kThreads; ++i) {
        askers.emplace_back([&rig, &refused, i] {
            if (rig.authorizer->requestToken(rig.consumers[i])._isQDResultError()) {
                ++refused;
            }
        });
    }
    for (std::thread& asker : askers) {
        asker.join();
    }
    notify.join();
    EXPECT_EQ(refused.load(), 0);
    std::vector<std::string> expected = {"create refresh rt0", "start refresh rt0"};
    for (size_t i = 0; i < kThreads; ++i) {
        expected.push_back("c" + std::to_string(i) + " token at1");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedAfter(rig.log, expected.size()), expected);
}

// Whichever comes first, the consumer gets the new token and the refresh token it came with is
// the one revoked.
TEST(OAuthAuthorizerConcurrency, RevokeRacesTheEndOfTheFlow) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        AuthorizerRig rig("rt0");
        rig.build();
        rig.run("ask c0");
        std::thread notify([&rig] { rig.run("succeed"); });
        rig.run("revoke");
        notify.join();
        EXPECT_THAT(sortedAfter(rig.log, 7), ElementsAre("ask c0 2000", "c0 token at1", "create refresh rt0",
                                                         "create revoke rt1 refresh", "revoke 2000",
                                                         "start refresh rt0", "start revoke rt1 refresh"));
    }
}

// A listener that asks the authorizer for a token and its state while it hears of the update,
// as a host persisting each new token does, while another thread asks too.
TEST(OAuthAuthorizerConcurrency, AnUpdateListenerMayCallBackIntoTheAuthorizer) {
    class CallingBackListener : public IHttpAuthUpdateListener {
    public:
        explicit CallingBackListener(AuthorizerRig& rig) : _rig(rig) {}
        QDResult onAuthorizationUpdate() override {
            QDMemBlock state;
            _rig.log.add("update state " +
                         std::to_string(_rig.authorizer->getPersistentState(state).getCode()));
            _rig.run("ask c1");
            return QDError::eNoError;
        }

    private:
        AuthorizerRig& _rig;
    };
    AuthorizerRig rig("rt0");
    rig.build();
    ASSERT_EQ(rig.authorizer->addUpdateListener(std::make_shared<CallingBackListener>(rig)).getCode(),
              QDError::eNoError);
    rig.run("ask c0");
    std::thread notify([&rig] { rig.run("succeed"); });
    std::thread other([&rig] { rig.run("ask c2"); });
    notify.join();
    other.join();
    EXPECT_THAT(sortedAfter(rig.log, 9),
                UnorderedElementsAreArray({"create refresh rt0", "start refresh rt0", "ask c0 2000",
                                           "update state 2000", "c1 token at1", "ask c1 2000", "c0 token at1",
                                           "c2 token at1", "ask c2 2000"}));
}

// Every state written while a refresh is taken over is the one before or the one after.
TEST(OAuthAuthorizerConcurrency, PersistingWhileARefreshIsTakenOver) {
    auto stateOf = [](AuthorizerRig& rig) {
        QDMemBlock state;
        EXPECT_EQ(rig.authorizer->getPersistentState(state).getCode(), QDError::eNoError);
        return std::string(reinterpret_cast<const char*>(state.getData()), state.getSize());
    };
    AuthorizerRig rig("rt0");
    rig.build();
    const std::string before = stateOf(rig);
    rig.run("ask c0");
    std::atomic<bool> done{false};
    std::thread notify([&rig, &done] {
        rig.run("succeed");
        done = true;
    });
    std::vector<std::string> seen;
    while (!done) {
        seen.push_back(stateOf(rig));
    }
    notify.join();
    const std::string after = stateOf(rig);
    EXPECT_NE(before, after);
    for (const std::string& state : seen) {
        EXPECT_TRUE(state == before || state == after);
    }
}

}  // namespace
}  // namespace comm::http::auth::testing
