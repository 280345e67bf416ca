/*
 * Tests the public authoriser adapter over an internal authoriser that AuthorizerRig builds with
 * fake flows, which the test ends through rig_.run commands such as "succeed", "fail CODE" and
 * "expire". The fixture installs an HTTP session provider before it builds the rig and the
 * adapter, and clears it in TearDown, so that agents handed to consumers can sign headers. The
 * tests cover refusals of null or unknown arguments, one flow's token shared out to several
 * consumers, delivery of a flow's failure, persistent state and revocation, an adapter of an ended
 * run, a library stop that overtakes an operation while it starts, and delegates added or removed
 * around updates.
 */
#include "endpoint/auth/HttpAuthorizerAdapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/HttpSessionProvider.h"
#include "comm/oauth/testing/AuthorizerRig.h"
#include "endpoint/auth/testing/HostCallbacks.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/sdk/api/LibraryRuntime.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "qdrt/memory/QDMemBlock.h"

namespace endpoint::auth {
namespace {

using comm::http::auth::testing::AuthorizerRig;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using vantor::types::RefPtr;

// The public authoriser over an internal one with fake flows ("succeed" and "fail CODE" end the last).
class HttpAuthorizerAdapterTest : public ::testing::Test {
protected:
    // The provider comes first because delivered agents sign through HttpSessionProviderHolder;
    // without it every headerOf call would give "none".
    void SetUp() override {
        http::HttpSessionProviderHolder::set(std::make_shared<comm::http::HttpSessionProvider>());
        rig_.build();
        // Built with the current run number so that it accepts operations;
        // AnEndedRunRefusesTokensAndRevocations uses the next number to get one that refuses them.
        authorizer_.ref() = sdk::api::types::makeRetained<HttpAuthorizerAdapter>(
            nullptr, rig_.authorizer, sdk::api::RunNumber::current());
    }
    void TearDown() override { http::HttpSessionProviderHolder::set(nullptr); }

    // Gives "none" when signing fails, so a refused header shows up as a failed comparison and
    // value is never read while null.
    static std::string headerOf(const RefPtr<vantor::auth::IHttpTokenAgent>& agent) {
        RefPtr<vantor::types::IString> value;
        if (agent->generateAuthorizationHeader(vantor::http::eHttpMethodGet, "https://server.test/",
                                               value.ref()) != 2000u) {
            return "none";
        }
        return value->c_str();
    }

    AuthorizerRig rig_{""};
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer_;
};

TEST_F(HttpAuthorizerAdapterTest, RefusesWhatItCannotTakeOrGive) {
    testing::HostUpdateListener unknown;
    // A non-null marker that the test only compares: a getPersistentState call with no state to
    // give must leave its out-pointer as it was.
    vantor::types::IMemBlock* const untouched = reinterpret_cast<vantor::types::IMemBlock*>(0x10);
    vantor::types::IMemBlock* state = untouched;
    // Each call runs while the table is built, in the listed order, so all calls happen before any
    // check; the name travels with its answer into the failure message.
    const struct {
        const char* name;
        vantor::RCode answer;
        vantor::RCode expected;
    } cases[] = {
        {"requestTokenAgent(null)", authorizer_->requestTokenAgent(nullptr), 2005},
        {"revoke(null)", authorizer_->revoke(nullptr), 2005},
        {"addDelegate(null)", authorizer_->addDelegate(nullptr), 2005},
        {"removeDelegate(null)", authorizer_->removeDelegate(nullptr), 2008},
        {"removeDelegate(unknown)", authorizer_->removeDelegate(&unknown), 2008},
        {"getPersistentState without state", authorizer_->getPersistentState(state), 2008},
    };
    // A null delegate given to removeDelegate is answered like an unknown one (2008), while the
    // other null arguments get 2005.
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, c.expected) << c.name;
    }
    EXPECT_EQ(state, untouched);
}

// Consumers waiting for one flow each get an agent of their own over its one token; later ones get
// theirs during the call.
TEST_F(HttpAuthorizerAdapterTest, ServesEveryWaitingConsumerItsOwnAgent) {
    testing::HostTokenConsumer first;
    testing::HostTokenConsumer second;
    EXPECT_EQ(authorizer_->requestTokenAgent(&first), 2000u);
    EXPECT_EQ(authorizer_->requestTokenAgent(&second), 2000u);
    // Before the flow ends, the request has only been accepted and nothing has been heard yet.
    EXPECT_THAT(first.heard.lines(), IsEmpty());
    // One "succeed" ends the single flow that both requests wait on.
    rig_.run("succeed");
    ASSERT_EQ(first.agents().size(), 1u);
    ASSERT_EQ(second.agents().size(), 1u);
    // The agents are distinct objects, yet both sign with the same token "at1".
    EXPECT_NE(first.agents()[0].get(), second.agents()[0].get());
    EXPECT_EQ(headerOf(first.agents()[0]), "Bearer at1");
    EXPECT_EQ(headerOf(second.agents()[0]), "Bearer at1");

    testing::HostTokenConsumer later;
    EXPECT_EQ(authorizer_->requestTokenAgent(&later), 2000u);
    // With a token already held, the agent arrives during the request call itself.
    EXPECT_THAT(later.heard.lines(), ElementsAre("agent"));
}

TEST_F(HttpAuthorizerAdapterTest, TellsWaitingConsumersTheFlowsFailure) {
    testing::HostTokenConsumer consumer;
    EXPECT_EQ(authorizer_->requestTokenAgent(&consumer), 2000u);
    rig_.run("fail 2025");
    // The line carries the code given to run and the flow's reason text.
    EXPECT_THAT(consumer.heard.lines(), ElementsAre("failure 2025 flow failure"));
}

// The state handed out is the internal authoriser's, and a revocation can be asked for once.
TEST_F(HttpAuthorizerAdapterTest, HandsOutTheStateAndRevokesOnce) {
    testing::HostTokenConsumer consumer;
    ASSERT_EQ(authorizer_->requestTokenAgent(&consumer), 2000u);
    rig_.run("succeed");
    RefPtr<vantor::types::IMemBlock> state;
    ASSERT_EQ(authorizer_->getPersistentState(state.ref()), 2000u);
    QDMemBlock internal;
    // The internal authoriser's own state is read as well, so the two blocks can be compared by
    // size and byte for byte.
    ASSERT_EQ(rig_.authorizer->getPersistentState(internal).getCode(), QDError::eNoError);
    ASSERT_EQ(state->size(), internal.getSize());
    EXPECT_EQ(std::memcmp(state->data(), internal.getData(), internal.getSize()), 0);

    testing::HostRevokeHandler handler;
    EXPECT_EQ(authorizer_->revoke(&handler), 2000u);
    // A second revoke with the same handler is refused with 2035.
    EXPECT_EQ(authorizer_->revoke(&handler), 2035u);
}

TEST_F(HttpAuthorizerAdapterTest, AnEndedRunRefusesTokensAndRevocations) {
    RefPtr<vantor::auth::IHttpAuthorizer> ended;
    // The run number is one past the current one, so both operations answer 2007 and the consumer
    // hears nothing.
    ended.ref() = sdk::api::types::makeRetained<HttpAuthorizerAdapter>(nullptr, rig_.authorizer,
                                                                       sdk::api::RunNumber::current() + 1);
    testing::HostTokenConsumer consumer;
    testing::HostRevokeHandler handler;
    EXPECT_EQ(ended->requestTokenAgent(&consumer), 2007u);
    EXPECT_EQ(ended->revoke(&handler), 2007u);
    EXPECT_THAT(consumer.heard.lines(), IsEmpty());
}

// A token request or a revoke whose start the library's stop overtakes (the stop ends while the internal
// authoriser starts its flow) hears exactly one outcome: the stop's, on a notification thread, before
// terminate returned; the call answers that it accepted the operation. A revoke never reaches host code
// while it starts, so only another thread's stop comes in between.
TEST(HttpAuthorizerAdapterStopTest, AnOperationWhoseStartTheStopOvertakesHearsTheStop) {
    const struct {
        const char* name;
        bool revoke;
        const char* heard;
    } cases[] = {
        {"token request", false, "failure 2007 Library stopped before the token request ended at "},
        {"revoke", true, "failure 2007 Library stopped before the revoke ended at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sdk::api::testing::RuntimeSandbox sandbox;
        const sdk::api::LibraryRuntimeTestPeer peer(
            std::make_shared<sdk::api::testing::RecordingLibraryLayers>());
        ASSERT_EQ(sdk::api::LibraryRuntime::initialize({false, false, nullptr}), 2000u);
        testing::HostTokenConsumer consumer;
        testing::HostRevokeHandler handler;
        // Which recorder to watch depends on the case: the revoke handler's or the consumer's.
        const testing::HeardLines& heard = c.revoke ? handler.heard : consumer.heard;
        std::vector<std::string> heardWhenStopped;
        AuthorizerRig rig("rt1");
        // Runs while the internal authoriser starts its flow; terminate runs on another thread and
        // is joined, so the stop has fully ended before the start goes on, and what was heard at
        // that moment is kept.
        rig.flows->whileStarting = [&] {
            std::thread([] { sdk::api::LibraryRuntime::terminate(); }).join();
            heardWhenStopped = heard.lines();
        };
        rig.build();
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
        authorizer.ref() = sdk::api::types::makeRetained<HttpAuthorizerAdapter>(
            nullptr, rig.authorizer, sdk::api::RunNumber::current());

        // Although the stop overtook it, the call still answers that it accepted the operation.
        EXPECT_EQ(c.revoke ? authorizer->revoke(&handler) : authorizer->requestTokenAgent(&consumer), 2000u);
        EXPECT_THAT(heardWhenStopped, ElementsAre(StartsWith(c.heard)));
        // The single outcome came on a thread whose name starts with "Notify", not on the calling
        // thread.
        EXPECT_THAT(heard.threads(), ElementsAre(StartsWith("Notify")));
        // Ending the rig's flow afterwards adds nothing, so the stop's line stays the only one
        // heard.
        rig.run("fail 2025");
        EXPECT_EQ(heard.lines().size(), 1u);
    }
}

// On an update, removes and frees the other delegate of its pair when that one is still there.
class PairedListener : public vantor::auth::IHttpAuthUpdateListener {
public:
    // other refers to the unique_ptr that owns the partner, so resetting it frees the partner;
    // both listeners count into one shared int.
    PairedListener(vantor::auth::IHttpAuthorizer* authorizer, std::unique_ptr<PairedListener>& other,
                   int& updates)
        : authorizer_(authorizer), other_(other), updates_(updates) {}

    void handleAuthUpdate() override {
        ++updates_;
        // Only the listener called first still finds its partner; it removes and frees it, so the
        // partner is never called for this update.
        if (other_ != nullptr) {
            EXPECT_EQ(authorizer_->removeDelegate(other_.get()), 2000u);
            other_.reset();
        }
    }

private:
    vantor::auth::IHttpAuthorizer* const authorizer_;
    std::unique_ptr<PairedListener>& other_;
    int& updates_;
};

// A delegate is registered once, hears each accepted token response until it is removed, and is
// removed with the public authoriser that it was added to.
TEST_F(HttpAuthorizerAdapterTest, DelegatesHearUpdatesWhileAdded) {
    testing::HostUpdateListener listener;
    testing::HostTokenConsumer consumer;
    EXPECT_EQ(authorizer_->addDelegate(&listener), 2000u);
    // Adding the same listener a second time answers 2009.
    EXPECT_EQ(authorizer_->addDelegate(&listener), 2009u);
    ASSERT_EQ(authorizer_->requestTokenAgent(&consumer), 2000u);
    rig_.run("succeed");
    EXPECT_THAT(listener.heard.lines(), ElementsAre("update"));

    EXPECT_EQ(authorizer_->removeDelegate(&listener), 2000u);
    // Once removed, a second removal answers 2008 like any unknown delegate.
    EXPECT_EQ(authorizer_->removeDelegate(&listener), 2008u);
    // "expire" ends the held token, so the next request starts a new flow whose success the
    // removed listener must not hear.
    rig_.run("expire");
    ASSERT_EQ(authorizer_->requestTokenAgent(&consumer), 2000u);
    rig_.run("succeed");
    EXPECT_THAT(listener.heard.lines(), ElementsAre("update"));

    testing::HostUpdateListener left;
    EXPECT_EQ(authorizer_->addDelegate(&left), 2000u);
    // After the test drops its reference to the adapter, a token response driven straight through
    // the internal authoriser and its first consumer must not reach left.
    authorizer_.reset();
    rig_.run("expire");
    ASSERT_EQ(rig_.authorizer->requestToken(rig_.consumers[0]).getCode(), QDError::eNoError);
    rig_.run("succeed");
    EXPECT_THAT(left.heard.lines(), IsEmpty());
}

// A delegate removed and freed by another delegate during the same update is not called after that.
TEST_F(HttpAuthorizerAdapterTest, ADelegateRemovedDuringAnUpdateIsNotCalledAfterwards) {
    int updates = 0;
    std::unique_ptr<PairedListener> first;
    std::unique_ptr<PairedListener> second;
    first = std::make_unique<PairedListener>(authorizer_.get(), second, updates);
    second = std::make_unique<PairedListener>(authorizer_.get(), first, updates);
    ASSERT_EQ(authorizer_->addDelegate(first.get()), 2000u);
    ASSERT_EQ(authorizer_->addDelegate(second.get()), 2000u);
    testing::HostTokenConsumer consumer;
    ASSERT_EQ(authorizer_->requestTokenAgent(&consumer), 2000u);
    rig_.run("succeed");
    // Exactly one update is counted and exactly one of the pair survives; which one depends on the
    // order in which the delegates are called.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(first == nullptr, second != nullptr);
}

}  // namespace
}  // namespace endpoint::auth
