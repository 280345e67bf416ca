// CDA Startup against real loopback peers on a fake clock: a TLS peer on 127.0.0.3:443 that verifies,
// a peer on 127.0.0.4:443 that never answers, addresses where nothing listens. Which persisted spec
// the switches choose, when the second address is tried and that a third never is, how the allotment
// ends the run, and that every run reports exactly once and nothing after its report or a stop.
#include "sockets/jinet/cda/JCdaStartupCoordinator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/cda/testing/JCdaRunRig.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OpensslTlsServer.h"

namespace sockets::jinet {
namespace {

using Texts = std::vector<std::string>;
using testing::JCdaRunRig;

constexpr uint8_t kVerifies = JCdaRunRig::kPeerOctet;
constexpr uint8_t kSilent = JCdaRunRig::kSilentOctet;
// Nothing listens there.
constexpr uint8_t kRefused = 42;
constexpr uint8_t kRefused2 = 43;
constexpr uint64_t kDelayMs = JCdaStartupCoordinator::kSecondAddressDelayMs;

// The letters' flags of the two sources: last good ("R") and manual ("U").
constexpr uint32_t kLastGoodFlags = 4;
constexpr uint32_t kManualFlags = 256;

// A direct TLS spec on 443 as the store persists it; through an HTTP proxy at proxyHost when given.
JPersistSpec persisted(const char* proxyHost = nullptr) {
    JPersistSpec spec;
    spec.type = proxyHost != nullptr ? eConnectionHttpProxy : eConnectionSsl;
    spec.protocol = eProtocolHttps;
    spec.port = JCdaRunRig::kPeerPort;
    spec.source = eSourceCda;
    if (proxyHost != nullptr) {
        spec.proxy = JProxyHostPort(eProxyHttp, QDString(proxyHost), 3128);
    }
    return spec;
}

class JCdaStartupCoordinatorTest : public ::testing::Test {
protected:
    // Wires a coordinator as the provider does and starts it.
    void start(uint32_t allotMs = JCdaRunRig::kProviderAllotMs) {
        ASSERT_EQ(JCdaStartupCoordinator::create(coordinator_).getCode(), 2000u);
        coordinator_->setListener(&rig_.recorder);
        coordinator_->setAddressRegistry(&rig_.registry);
        coordinator_->setConfig(rig_.config.get());
        coordinator_->setSpecStore(rig_.store.get());
        coordinator_->setAuthProvider(rig_.authProvider);
        coordinator_->setPorts(rig_.ports);
        coordinator_->setCollector(&rig_.collector);
        coordinator_->setSpecCompiler(rig_.protocol.getSpecCompiler());
        startMs_ = rig_.nowMs();
        coordinator_->start(&rig_.scheduler, allotMs);
    }

    // Checks the run's one report (address "(empty)" or its description, when on the fake clock,
    // collector entries), then that nothing follows it.
    void expectOneReport(const std::string& address, uint64_t afterMs, size_t collected) {
        ASSERT_EQ(rig_.recorder.reports.size(), 1u);
        const auto& report = rig_.recorder.reports[0];
        EXPECT_EQ(report.run, "startup");
        EXPECT_EQ(report.text, address);
        EXPECT_EQ(report.atMs, startMs_ + afterMs);
        EXPECT_EQ(report.collected, collected);
        rig_.runOut(JCdaRunRig::kProviderAllotMs + 1000);
        EXPECT_EQ(rig_.recorder.reports.size(), 1u);
    }

    // The addresses the run's verifiers tried, in order.
    Texts verified() const {
        Texts addresses;
        for (const std::string& line : rig_.lines("Verifying: HTTPS ")) {
            addresses.push_back(line.substr(17, line.find(':', 17) - 17));
        }
        return addresses;
    }

    // Host names of proxies resolve through the script; installed before the rig's scheduler.
    jscheduler::JScriptedResolver resolver_;
    JCdaRunRig rig_;
    std::shared_ptr<JCdaStartupCoordinator> coordinator_;
    uint64_t startMs_ = 0;
};

TEST_F(JCdaStartupCoordinatorTest, OneAddressEndsWithItsOnlyVerification) {
    const qdtest::FixedPortLock fixedPorts;
    qdtest::OpensslTlsServer server;
    if (!JCdaRunRig::startTlsPeer(server)) {
        GTEST_SKIP() << "cannot listen on " << JCdaRunRig::kPeerAccept << ": " << server.process().output();
    }
    // As the provider does: the run goes inside its report, wherever the report comes from.
    rig_.recorder.onReport = [this] { coordinator_.reset(); };
    const struct {
        const char* name;
        bool persist;
        uint8_t address;
        std::string report;
        size_t collected;
        Texts verified;
    } cases[] = {
        // The report comes inside start.
        {"nothing persisted", false, kVerifies, "(empty)", 0, {}},
        {"verified", true, kVerifies, "127.0.0.3", 1, {"127.0.0.3"}},
        // No delay is armed for a single address: its failure ends the run at once.
        {"refused", true, kRefused, "(empty)", 0, {"127.0.0.42"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.persist) {
            rig_.store->writeLastGoodSpec(persisted());
        }
        const JAddressList targets = rig_.addTargets({c.address});
        rig_.recorder.reports.clear();
        rig_.collector.clear();
        rig_.log.clear();
        start();
        ASSERT_TRUE(rig_.pumpUntilReports(1));
        EXPECT_EQ(coordinator_, nullptr);
        EXPECT_EQ(verified(), c.verified);
        EXPECT_EQ(rig_.lines("Started CDA Startup"),
                  Texts{"Started CDA Startup, address count = 1, allotted time = 180000ms"});
        if (c.collected != 0) {
            EXPECT_EQ(rig_.collector.getEntries()[0].getSpec()->rank.level, 300u);
        }
        // The clock never moved: the report came at once.
        expectOneReport(c.report, 0, c.collected);
        // The run publishes nothing itself: that is the provider's part.
        JConnectionSpecPtr cached;
        EXPECT_FALSE(rig_.store->getCachedSpec(eProtocolHttps, cached));
        rig_.registry.removeAddresses(targets);
    }
}

TEST_F(JCdaStartupCoordinatorTest, TheSwitchesChooseTheLastGoodOrTheManualEntry) {
    const qdtest::FixedPortLock fixedPorts;
    qdtest::OpensslTlsServer server;
    if (!JCdaRunRig::startTlsPeer(server)) {
        GTEST_SKIP() << "cannot listen on " << JCdaRunRig::kPeerAccept << ": " << server.process().output();
    }
    rig_.store->writeLastGoodSpec(persisted());
    rig_.addManualTlsEntry("0003", JCdaRunRig::kPeerPort);
    rig_.addTargets({kVerifies});
    const uint32_t zero = 0;
    const uint32_t one = 1;
    const uint32_t two = 2;
    const struct {
        const char* name;
        const uint32_t* enabled;
        const uint32_t* use;
        uint32_t flags;
    } cases[] = {
        {"nothing stored", nullptr, nullptr, kLastGoodFlags},
        {"enabled 0, use 2 not read", &zero, &two, kLastGoodFlags},
        {"enabled 1, use 1: automatic too", &one, &one, kLastGoodFlags},
        {"enabled 1, use 2: manual only", &one, &two, kManualFlags},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.setSwitches(c.enabled, c.use);
        rig_.recorder.reports.clear();
        rig_.collector.clear();
        start();
        ASSERT_TRUE(rig_.pumpUntilReports(1));
        ASSERT_EQ(rig_.collector.getEntries().size(), 1u);
        EXPECT_EQ(rig_.collector.getEntries()[0].getSpec()->detectionFlags.word0, c.flags);
        expectOneReport("127.0.0.3", 0, 1);
    }
}

TEST_F(JCdaStartupCoordinatorTest, ASlowFirstAddressIsRacedByTheSecondAfterTheDelay) {
    const qdtest::FixedPortLock fixedPorts;
    qdtest::OpensslTlsServer server;
    if (!JCdaRunRig::startTlsPeer(server)) {
        GTEST_SKIP() << "cannot listen on " << JCdaRunRig::kPeerAccept << ": " << server.process().output();
    }
    const auto silent = JCdaRunRig::silentPeer(kSilent);
    ASSERT_NE(silent->port(), 0);
    rig_.store->writeLastGoodSpec(persisted());
    rig_.addTargets({kSilent, kVerifies, kRefused});
    start();
    rig_.advance(kDelayMs - 1);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    EXPECT_EQ(verified(), Texts{"127.0.0.4"});

    rig_.advance(1);
    ASSERT_TRUE(rig_.pumpUntilReports(1));
    EXPECT_EQ(verified(), (Texts{"127.0.0.4", "127.0.0.3"}));
    // The loser was cancelled: its connection is closed.
    EXPECT_TRUE(silent->waitDone());
    expectOneReport("127.0.0.3", kDelayMs, 1);
}

TEST_F(JCdaStartupCoordinatorTest, AFastFirstFailureWaitsForTheDelayAndNoThirdAddressIsTried) {
    const qdtest::FixedPortLock fixedPorts;
    qdtest::OpensslTlsServer server;
    if (!JCdaRunRig::startTlsPeer(server)) {
        GTEST_SKIP() << "cannot listen on " << JCdaRunRig::kPeerAccept << ": " << server.process().output();
    }
    rig_.store->writeLastGoodSpec(persisted());
    // The third would verify, were it tried.
    rig_.addTargets({kRefused, kRefused2, kVerifies});
    start();
    ASSERT_TRUE(rig_.pumpUntil([&] { return !rig_.lines("Failed: HTTPS 127.0.0.42").empty(); }));
    rig_.advance(kDelayMs - 1);
    EXPECT_TRUE(rig_.recorder.reports.empty());

    rig_.advance(1);
    ASSERT_TRUE(rig_.pumpUntilReports(1));
    EXPECT_EQ(verified(), (Texts{"127.0.0.42", "127.0.0.43"}));
    expectOneReport("(empty)", kDelayMs, 0);
}

TEST_F(JCdaStartupCoordinatorTest, EveryAddressRemovedDuringTheDelayEndsTheRunWhenItExpires) {
    rig_.store->writeLastGoodSpec(persisted());
    const JAddressList targets = rig_.addTargets({kRefused, kRefused2});
    start();
    ASSERT_TRUE(rig_.pumpUntil([&] { return !rig_.lines("Failed: HTTPS 127.0.0.42").empty(); }));
    rig_.registry.removeAddresses(targets);
    rig_.advance(kDelayMs);
    EXPECT_EQ(verified(), Texts{"127.0.0.42"});
    expectOneReport("(empty)", kDelayMs, 0);
}

TEST_F(JCdaStartupCoordinatorTest, TheAllotmentEndsTheRunDuringTheProxyLookUpOrTheVerification) {
    const qdtest::FixedPortLock fixedPorts;
    const auto silent = JCdaRunRig::silentPeer(kSilent);
    ASSERT_NE(silent->port(), 0);
    const struct {
        const char* name;
        const char* proxyHost;
        uint32_t allotMs;
    } cases[] = {
        {"proxy look-up", "proxy.test", 5000},
        // Below the verifier's own limit, so the allotment is what ends it.
        {"verification", nullptr, 20000},
    };
    rig_.addTargets({kSilent});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.store->writeLastGoodSpec(persisted(c.proxyHost));
        rig_.recorder.reports.clear();
        resolver_.answer({{AF_INET, "127.0.0.45"}});
        resolver_.close();
        start(c.allotMs);
        if (c.proxyHost != nullptr) {
            // The look-up is held at the gate.
            ASSERT_TRUE(rig_.pumpUntil([&] { return resolver_.calls() == 1; }));
        }
        rig_.advance(c.allotMs - 1);
        EXPECT_TRUE(rig_.recorder.reports.empty());
        rig_.advance(1);
        EXPECT_EQ(rig_.recorder.reports.size(), 1u);
        // A late answer of the look-up finds the run over.
        resolver_.open();
        if (c.proxyHost != nullptr) {
            EXPECT_TRUE(resolver_.answered().wait());
            EXPECT_TRUE(verified().empty());
        }
        expectOneReport("(empty)", c.allotMs, 0);
    }
    // The verification that ran out was cancelled: its connection is closed.
    EXPECT_TRUE(silent->waitDone());
}

TEST_F(JCdaStartupCoordinatorTest, StopEndsEveryVerificationWithoutAReport) {
    const qdtest::FixedPortLock fixedPorts;
    const auto silent = JCdaRunRig::silentPeer(kSilent);
    ASSERT_NE(silent->port(), 0);
    rig_.store->writeLastGoodSpec(persisted());
    rig_.addTargets({kSilent, kRefused});
    start();
    rig_.advance(100);
    coordinator_->stop();
    EXPECT_TRUE(silent->waitDone());
    rig_.runOut(JCdaRunRig::kProviderAllotMs + 1000);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    EXPECT_EQ(verified(), Texts{"127.0.0.4"});
}

}  // namespace
}  // namespace sockets::jinet
