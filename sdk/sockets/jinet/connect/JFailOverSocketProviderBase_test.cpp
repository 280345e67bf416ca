/*
 * Tests the fail-over provider base through two concrete providers on a scripted network. Each
 * test builds a ProviderRig around three addresses on a fake clock, calls connectToServer, runs
 * the clock and reads back several things: the hosts whose stages started, what the recording
 * listener heard, the remembered last index and the calls the connection-spec provider received.
 * Together the tests cover address choice by index, refusal of an index past the list, the retry
 * index, what destruction releases, and a connection that outlives its provider.
 */
#include "sockets/jinet/connect/JFailOverSocketProviderBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/JHttpsSocketProvider.h"
#include "sockets/jinet/connect/JJediSocketProvider.h"
#include "sockets/jinet/connect/testing/JRecordingConnectListener.h"
#include "sockets/jinet/connect/testing/JScriptedConnectWorld.h"

namespace sockets::jinet {
namespace {

using testing::JStageScript;
using testing::JStageStart;
using Outcome = JStageScript::Outcome;

// A stage that never answers, a stage that connects, and a stage that fails with code 4002; that
// code appears as "failed 4002" in the listener's events.
constexpr JStageScript kFailOverHang{Outcome::kHang, 0, 0};
constexpr JStageScript kConnect{Outcome::kConnect, 100, 0};
constexpr JStageScript kFail{Outcome::kFail, 0, 4002};

// All three test addresses share one numeric value and differ only by host. The scripted compiler
// is keyed by host, so the host alone decides each address's outcome.
JAddressPtr failOverAddress(const std::string& host) {
    return std::make_shared<JAddress>(nullptr, QDString(host.c_str()), 0x7F000001u, jscheduler::IPV6{});
}

// Three servers behind one provider: a scheduler on a fake clock, a connection-spec provider answering at
// once with a connection spec that goes by name (so failures reach the client), the scripted compiler.
template <class TProvider>
struct ProviderRig : testing::JScriptedConnectWorld {
    // The spec is filled in before answerAtOnce hands it out. The addresses are also registered as
    // targets with the connection-spec provider, so the destruction test can see them released
    // again.
    ProviderRig() {
        spec->port = 8080;
        spec->resolveByName = true;
        specProvider->answerAtOnce(spec);
        provider->setConfig(&config);
        provider->setSpecProvider(specProvider);
        provider->setAddresses(addresses);
        specProvider->addTargetAddresses(addresses);
    }

    // The hosts whose stages started since the last call.
    std::vector<std::string> takeStarts() {
        // Compiler starts accumulate over the rig's life; seenStarts marks how many were already
        // returned, so each step sees only its own starts.
        std::vector<std::string> hosts;
        for (size_t i = seenStarts; i < compiler.starts().size(); ++i) {
            hosts.push_back(compiler.starts()[i].host);
        }
        seenStarts = compiler.starts().size();
        return hosts;
    }

    const JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
    const JAddressList addresses{failOverAddress("a.test"), failOverAddress("b.test"),
                                 failOverAddress("c.test")};
    // Not const, so a test can reset it and destroy the provider while the rig and its scheduler
    // live on.
    std::shared_ptr<TProvider> provider = std::make_shared<TProvider>();
    const std::shared_ptr<testing::JRecordingConnectListener> listener =
        std::make_shared<testing::JRecordingConnectListener>();
    size_t seenStarts = 0;
};

// One connectToServer call: the index asked for, the script for each host, and the expected
// starts, listener event, last index and cumulative detection count.
struct IndexStep {
    const char* name;
    int32_t index;
    JStageScript a, b, c;
    std::vector<std::string> started;
    std::string reported;
    int32_t lastIndexAfter;
    size_t detectionRequests;  // requestCda calls so far
};

// The steps run in order on one rig, so each depends on the memory left by the ones before. Step 1
// (index -1, nothing known) tries a, b and c; c wins, so the last index becomes 2. Step 2 goes to
// c alone. Steps 3 and 4 use explicit indexes 0 and 1 and leave 2 in place, whether they connect
// or fail. In step 5, c fails and is forgotten (-1) without a detection. In step 6 the whole list
// fails and one "cda" follows. In step 7, b connects; c is not started in this run.
TEST(JFailOverSocketProviderBaseTest, ChoosesTheAddressesByIndexAndRemembersTheLastGood) {
    ProviderRig<JHttpsSocketProvider> rig;
    const std::vector<IndexStep> steps = {
        {"index -1, nothing known: the whole list; address 2 wins",
         -1,
         kFailOverHang,
         kFailOverHang,
         kConnect,
         {"a.test", "b.test", "c.test"},
         "connected 2",
         2,
         0},
        {"index -1 after address 2 connected: address 2 alone",
         -1,
         kFailOverHang,
         kFailOverHang,
         kConnect,
         {"c.test"},
         "connected 2",
         2,
         0},
        {"explicit index 0 connects without moving the last index",
         0,
         kConnect,
         kFailOverHang,
         kFailOverHang,
         {"a.test"},
         "connected 0",
         2,
         0},
        {"explicit index 1 failing does not move it either",
         1,
         kFailOverHang,
         kFail,
         kFailOverHang,
         {"b.test"},
         "failed 4002",
         2,
         0},
        {"the last address failing: forgotten, no new detection",
         -1,
         kFailOverHang,
         kFailOverHang,
         kFail,
         {"c.test"},
         "failed 4002",
         -1,
         0},
        {"the whole list failing: one new detection",
         -1,
         kFail,
         kFail,
         kFail,
         {"a.test", "b.test", "c.test"},
         "failed 4002",
         -1,
         1},
        {"the whole list again afterwards",
         -1,
         kFailOverHang,
         kConnect,
         kFailOverHang,
         {"a.test", "b.test"},
         "connected 1",
         1,
         1},
    };
    // Scripts are set anew for every step, and the events are cleared, so each step's expectations
    // concern that call alone.
    for (const IndexStep& step : steps) {
        SCOPED_TRACE(step.name);
        rig.compiler.script("a.test", step.a);
        rig.compiler.script("b.test", step.b);
        rig.compiler.script("c.test", step.c);
        rig.listener->events.clear();
        ISocketConnectorPtr connector;
        // Code 2000: the connection is started. Its outcome arrives later through the listener,
        // after the clock runs.
        ASSERT_EQ(rig.provider->connectToServer(&rig.scheduler, 60000, rig.listener, connector, step.index)
                      .getCode(),
                  2000u);
        // 20 seconds of fake time, well inside the 60-second time-out, lets every scripted outcome
        // play out; hanging stages are simply still pending.
        rig.runFor(20000);
        EXPECT_EQ(rig.takeStarts(), step.started);
        EXPECT_EQ(rig.listener->events, std::vector<std::string>{step.reported});
        EXPECT_EQ(rig.provider->getLastIndex(), step.lastIndexAfter);
        const std::vector<std::string>& calls = rig.specProvider->calls();
        // The calls list is never cleared, so this counts every "cda" since the rig was made. That
        // is why step 7 still expects 1.
        EXPECT_EQ(static_cast<size_t>(std::count(calls.begin(), calls.end(), "cda")), step.detectionRequests);
    }
}

// With three addresses, index 3 is past the list. The call must fail with 2016 before anything
// starts: there is no connector, the connection-spec provider gets no call, and the log line names
// the index.
TEST(JFailOverSocketProviderBaseTest, AnIndexPastTheListIsRefusedAndLogged) {
    ProviderRig<JHttpsSocketProvider> rig;
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    ISocketConnectorPtr connector;
    EXPECT_EQ(rig.provider->connectToServer(&rig.scheduler, 60000, rig.listener, connector, 3).getCode(),
              2016u);
    EXPECT_EQ(connector, nullptr);
    EXPECT_TRUE(rig.specProvider->calls().empty());
    const std::vector<std::string> messages = log.messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "connectToServer: invalid address requested: index=3"),
        messages.end());
}

// With retry index 1, the first connect asks the connection-spec provider to reacquire b.test with
// the flag. After that connector is cancelled, a second connect makes a plain acquire, so the
// retry index is consumed once.
TEST(JFailOverSocketProviderBaseTest, TheRetryIndexAsksForItsAddressOnceWithTheFlag) {
    ProviderRig<JJediSocketProvider> rig;
    // The rig's connection spec is replaced by a null answer for this test.
    rig.specProvider->answerAtOnce(nullptr);
    rig.provider->setRetryIndex(1);
    ISocketConnectorPtr first;
    ASSERT_EQ(
        rig.provider->connectToServer(&rig.scheduler, 60000, false, false, rig.listener, first, -1).getCode(),
        2000u);
    first->cancel();
    ISocketConnectorPtr second;
    ASSERT_EQ(rig.provider->connectToServer(&rig.scheduler, 60000, false, false, rig.listener, second, -1)
                  .getCode(),
              2000u);
    EXPECT_EQ(rig.specProvider->calls(),
              (std::vector<std::string>{"reacquire b.test 1", "cancel", "acquire"}));
}

// Runs once with a private connection-spec provider and once with the broker's singleton. Either
// way, destroying the provider removes exactly its three addresses. Only the private provider is
// stopped.
TEST(JFailOverSocketProviderBaseTest, DestructionReleasesTheAddressesAndStopsAPrivateSpecProvider) {
    for (const bool singleton : {false, true}) {
        SCOPED_TRACE(singleton ? "the broker's singleton" : "a private spec provider");
        ProviderRig<JHttpsSocketProvider> rig;
        // A fourth target that belongs to no provider; it must be the only one left (size 1) after
        // destruction.
        rig.specProvider->addTargetAddresses({failOverAddress("other.test")});
        rig.provider->setSingleton(singleton);
        rig.provider.reset();
        EXPECT_EQ(rig.specProvider->targets().size(), 1u);
        EXPECT_EQ(rig.specProvider->stopped(), !singleton);
    }
}

// The provider is destroyed right after the connection starts, before a.test connects. Its binders
// hold it weakly, so the connection still completes and the listener hears "connected 0".
TEST(JFailOverSocketProviderBaseTest, AConnectionOutlivesItsProvider) {
    ProviderRig<JHttpsSocketProvider> rig;
    rig.compiler.script("a.test", {Outcome::kConnect, 500, 0});
    ISocketConnectorPtr connector;
    ASSERT_EQ(rig.provider->connectToServer(&rig.scheduler, 60000, rig.listener, connector, -1).getCode(),
              2000u);
    rig.provider.reset();
    rig.runFor(1000);
    EXPECT_EQ(rig.listener->events, std::vector<std::string>{"connected 0"});
}

}  // namespace
}  // namespace sockets::jinet
