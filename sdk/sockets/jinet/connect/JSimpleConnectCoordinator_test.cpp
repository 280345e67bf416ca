/*
 * Tests the simple connect coordinator in two ways. A table of scripted outcomes runs each case on
 * a fake clock well past the time-out, to check that exactly one report comes out and that the
 * failure keeps its cause. A real connect over loopback to a scripted HTTP peer checks that the
 * connected socket's details come from the connection spec, and checks the connected log line.
 */
#include "sockets/jinet/connect/JSimpleConnectCoordinator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JFailureLines.h"
#include "sockets/jinet/connect/testing/JRecordingConnectionListener.h"
#include "sockets/jinet/connect/testing/JScriptedConnectCompiler.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"

namespace sockets::jinet {
namespace {

using testing::JConnectReport;
using testing::JStageScript;
using Outcome = JStageScript::Outcome;

// One table row: the script the fake compiler plays for the target, the exact reports the listener
// must hold, and the prefix expected on the failure's last line.
struct SimpleCase {
    const char* name;
    JStageScript script;
    std::vector<JConnectReport> reports;
    const char* failure;  // how the last step of the failure reported reads, after its cause; null: none
};

TEST(JSimpleConnectCoordinatorTest, ReportsEachOutcomeOnce) {
    // Each failure cause (4002, 4005, 4003) is reported as 4002 for index 0, but the failure text
    // still carries the original code. The last report field follows the script's 300, or, for the
    // hang, the 2000 passed to start.
    const std::vector<SimpleCase> cases = {
        {"connected", {Outcome::kConnect, 300, 0}, {{"connected", 0, 0, 300}}, nullptr},
        {"a connect failure is 4002 for index 0",
         {Outcome::kFail, 300, 4002},
         {{"failed", 4002, 0, 300}},
         "Connection failed, error (4002) "},
        {"an authentication failure is 4002 too",
         {Outcome::kFail, 300, 4005},
         {{"failed", 4002, 0, 300}},
         "Connection failed, error (4005) "},
        {"a TLS failure is 4002 too",
         {Outcome::kFail, 300, 4003},
         {{"failed", 4002, 0, 300}},
         "Connection failed, error (4003) "},
        {"the run's time-out is 2024, -1",
         {Outcome::kHang, 0, 0},
         {{"failed", 2024, -1, 2000}},
         "Connection failed, error (2024) "},
    };
    for (const SimpleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh clock, scheduler, compiler and listener, so no report or timer
        // carries into the next case. The compiler and listener share the fake clock, so their
        // times are fake milliseconds.
        const auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
        jscheduler::JScheduler scheduler{clock};
        JInetConfig config;
        testing::JScriptedConnectCompiler compiler{clock};
        testing::JRecordingConnectionListener listener{clock};
        // The script is keyed by host name, and it matches the name given to the target at
        // setTarget below.
        compiler.script("a.test", c.script);
        std::shared_ptr<JSimpleConnectCoordinator> coordinator;
        // An ASSERT inside the loop ends the whole test, not just this case, so a failed create
        // stops the remaining cases.
        ASSERT_EQ(JSimpleConnectCoordinator::create(coordinator).getCode(), 2000u);
        const auto spec = std::make_shared<JConnectionSpec>();
        spec->port = 8080;
        coordinator->setSpec(spec);
        coordinator->setConfig(&config);
        coordinator->setSpecCompiler(&compiler);
        coordinator->setListener(&listener);
        coordinator->setSocketCreator(config.createTcpSocketCreator(false));
        // The address has no resolver; only its name is used to find the script.
        coordinator->setTarget(
            std::make_shared<JAddress>(nullptr, QDString("a.test"), 0x7F000001u, jscheduler::IPV6{}));
        coordinator->start(&scheduler, 2000);
        // Past the time-out: a second report would show.
        jscheduler::runFakeMilliseconds(*clock, scheduler, 4000);
        // The vectors must match exactly, so a second report (say a late 2024 after a failure)
        // fails the case.
        EXPECT_EQ(listener.reports(), c.reports);
        if (c.failure != nullptr) {
            // The failure is looked up by the code of the last report; rfind at position 0 makes
            // the check a prefix test on its last line.
            const QDResult failure = coordinator->getFailure(c.reports.back().code);
            EXPECT_EQ(testing::lastLineOf(failure).rfind(c.failure, 0), 0u) << failure.getText();
        }
        // Cancels the attempt and disarms the time-out before this iteration's scheduler and clock
        // go out of scope.
        coordinator->cancel();
    }
}

// A real connection over loopback: the winner's socket carries how it was reached, and the
// connected line names the address and the connection spec's port.
TEST(JSimpleConnectCoordinatorTest, StampsTheConnectedSocketFromTheSpec) {
    // The log line is checked at the end, so the capture must be attached before the coordinator
    // logs anything.
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    // The peer only awaits a request, so the connection stays open while the test reads its
    // details.
    peers::ScriptedHttpPeer peer({{peers::PeerAction::awaitRequest()}});
    ASSERT_NE(peer.port(), 0);
    jscheduler::JScheduler scheduler;
    JInetConfig config;
    JInetProtocolHttp http;
    testing::JRecordingConnectionListener listener{jscheduler::ISchedulerClock::uptime()};
    // Each spec field set here (type, source, detection flags, proxy address and port) is expected
    // back in the socket's connection details.
    const auto spec = std::make_shared<JConnectionSpec>();
    spec->type = eConnectionDirect;
    spec->protocol = eProtocolHttp;
    spec->port = peer.port();
    spec->source = eSourceLastGood;
    spec->detectionFlags = JDetectionFlags(0x5u, 0x100u);
    spec->proxy = JProxyDescriptor(eProxyHttp, QDString(), 0x0200000Au, jscheduler::IPV6{}, 3128);
    // The peer's address is converted with htonl before going into the address.
    const auto target = std::make_shared<JAddress>(config.getAddressResolver(), QDString(),
                                                   htonl(peer.address()), jscheduler::IPV6{});
    std::shared_ptr<JSimpleConnectCoordinator> coordinator;
    ASSERT_EQ(JSimpleConnectCoordinator::create(coordinator).getCode(), 2000u);
    coordinator->setSpec(spec);
    coordinator->setConfig(&config);
    coordinator->setSpecCompiler(&http);
    coordinator->setListener(&listener);
    coordinator->setSocketCreator(config.createTcpSocketCreator(false));
    coordinator->setLogPrefix("simple");
    coordinator->setTarget(target);
    coordinator->start(&scheduler, 10000);
    // The scheduler is driven by hand in 20 ms slices until the listener has an outcome, bounded
    // at ten seconds of wall time so a stuck connect fails rather than hangs.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listener.outcomes() == 0 && std::chrono::steady_clock::now() < bound) {
        scheduler.runOnce(20);
    }
    ASSERT_EQ(listener.outcomes(), 1u);
    ASSERT_EQ(listener.reports()[0].what, "connected");
    ASSERT_NE(listener.socket(), nullptr);
    const jscheduler::JSocketConnectionDetails& details = listener.socket()->getConnectionDetails();
    EXPECT_EQ(details.type, static_cast<uint32_t>(eConnectionDirect));
    EXPECT_EQ(details.flags0, 0x5u);
    EXPECT_EQ(details.flags1, 0x100u);
    EXPECT_EQ(details.specSource, static_cast<uint32_t>(eSourceLastGood));
    EXPECT_EQ(details.proxyIpv4, 0x0200000Au);
    EXPECT_EQ(details.proxyPort, 3128u);
    // The expected line is the log prefix, index 0, the target's description, and the port taken
    // from the spec.
    const std::string line = "simple: Connected to address[0] " +
                             std::string(target->getDescription().c_str()) + ":" +
                             std::to_string(peer.port());
    const std::vector<std::string> messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
    coordinator->cancel();
}

}  // namespace
}  // namespace sockets::jinet
