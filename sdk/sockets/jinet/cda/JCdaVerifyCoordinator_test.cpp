// CDA Verify against real loopback peers on a fake clock: a TLS peer that verifies, an address where
// nothing listens, a peer that never answers; what reaches the collector and the listener, and in
// which order; where the registry's cursor and tried marks stand afterwards.
#include "sockets/jinet/cda/JCdaVerifyCoordinator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/cda/testing/JCdaRunRig.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OpensslTlsServer.h"

namespace sockets::jinet {
namespace {

using Texts = std::vector<std::string>;
using testing::JCdaRunRig;

// Nothing listens there.
constexpr uint8_t kVerifyRefused = 42;

class JCdaVerifyCoordinatorTest : public ::testing::Test {
protected:
    // Five targets, the cursor on the first: nothing listens on .40, .41 and .42; .3 is the TLS
    // peer's, .4 the silent peer's.
    void SetUp() override {
        targets_ =
            rig_.addTargets({40, 41, JCdaRunRig::kPeerOctet, JCdaRunRig::kSilentOctet, kVerifyRefused});
    }

    // The published spec's copy: direct TLS on 443.
    static JConnectionSpecPtr tlsSpec() {
        auto spec = std::make_shared<JConnectionSpec>();
        spec->type = eConnectionSsl;
        spec->protocol = eProtocolHttps;
        spec->port = JCdaRunRig::kPeerPort;
        return spec;
    }

    // Wires a coordinator as the provider does and starts it for address. Like the provider, the
    // listener drops the run inside its report.
    void start(const JAddressPtr& address) {
        ASSERT_EQ(JCdaVerifyCoordinator::create(coordinator_).getCode(), 2000u);
        coordinator_->setListener(&rig_.recorder);
        coordinator_->setAddressRegistry(&rig_.registry);
        coordinator_->setConfig(rig_.config.get());
        coordinator_->setAuthProvider(rig_.authProvider);
        coordinator_->setCollector(&rig_.collector);
        coordinator_->setSpecCompiler(rig_.protocol.getSpecCompiler());
        coordinator_->setAddress(address);
        coordinator_->setSpec(spec_, extra_);
        rig_.recorder.onReport = [this] { coordinator_.reset(); };
        startMs_ = rig_.nowMs();
        coordinator_->start(&rig_.scheduler, JCdaRunRig::kProviderAllotMs);
    }

    // The registry's addresses from its cursor on, as a run would take them, stopping where only
    // tried ones are left; marks every one tried.
    Texts walk() {
        Texts taken;
        JAddressPtr address;
        std::shared_ptr<QDMemBlock> data;
        for (size_t step = 0; step < targets_.size() && rig_.registry.takeCurrent(address, data); ++step) {
            taken.push_back(address->getDescription().c_str());
            if (!rig_.registry.advance(false)) {
                break;
            }
        }
        return taken;
    }

    // Takes the first two addresses, leaving the cursor on the third with two tried marks.
    void walkTwo() {
        JAddressPtr address;
        std::shared_ptr<QDMemBlock> data;
        for (int step = 0; step < 2; ++step) {
            ASSERT_TRUE(rig_.registry.takeCurrent(address, data));
            ASSERT_TRUE(rig_.registry.advance(false));
        }
    }

    JCdaRunRig rig_;
    JAddressList targets_;
    const JConnectionSpecPtr spec_ = tlsSpec();
    const JSpecExtraPtr extra_ = std::make_shared<JSpecExtra>();
    std::shared_ptr<JCdaVerifyCoordinator> coordinator_;
    uint64_t startMs_ = 0;
};

TEST_F(JCdaVerifyCoordinatorTest, ASuccessIsCollectedBeforeTheListenerHearsTheAddress) {
    const qdtest::FixedPortLock fixedPorts;
    qdtest::OpensslTlsServer server;
    if (!JCdaRunRig::startTlsPeer(server)) {
        GTEST_SKIP() << "cannot listen on " << JCdaRunRig::kPeerAccept << ": " << server.process().output();
    }
    walkTwo();
    start(targets_[2]);
    ASSERT_TRUE(rig_.pumpUntilReports(1));

    EXPECT_EQ(coordinator_, nullptr);
    const auto& report = rig_.recorder.reports[0];
    EXPECT_EQ(report.run, "verify");
    EXPECT_EQ(report.address, targets_[2]);
    EXPECT_EQ(report.atMs, startMs_);
    EXPECT_EQ(report.collected, 1u);
    ASSERT_EQ(rig_.collector.getEntries().size(), 1u);
    EXPECT_EQ(rig_.collector.getEntries()[0].getSpec(), spec_);
    EXPECT_EQ(rig_.collector.getEntries()[0].getExtra(), extra_);
    EXPECT_TRUE(extra_->verified);
    EXPECT_EQ(rig_.lines("Started CDA Verify"),
              Texts{"Started CDA Verify, address = 127.0.0.3, allotted time = 180000ms"});
    // Every mark cleared, the cursor on the verified address.
    EXPECT_EQ(walk(), (Texts{"127.0.0.3", "127.0.0.4", "127.0.0.42", "127.0.0.40", "127.0.0.41"}));

    rig_.runOut(JCdaRunRig::kProviderAllotMs + 1000);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
    EXPECT_EQ(rig_.collector.getEntries().size(), 1u);
}

TEST_F(JCdaVerifyCoordinatorTest, AFailureOrTimeOutReportsTheEmptyAddressAndCollectsNothing) {
    const qdtest::FixedPortLock fixedPorts;
    const auto silent = JCdaRunRig::silentPeer(JCdaRunRig::kSilentOctet);
    ASSERT_NE(silent->port(), 0);
    const struct {
        const char* name;
        size_t target;
        uint64_t afterMs;  // when the report comes
    } cases[] = {
        {"refused", 4, 0},
        // The verifier's own limit ends it.
        {"never answered", 3, JSpecVerifier::kMaxTimeoutMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.recorder.reports.clear();
        walkTwo();
        const JAddressPtr& address = targets_[c.target];
        start(address);
        rig_.advance(c.afterMs);
        ASSERT_TRUE(rig_.pumpUntilReports(1));

        EXPECT_EQ(coordinator_, nullptr);
        const auto& report = rig_.recorder.reports[0];
        EXPECT_EQ(report.run, "verify");
        EXPECT_EQ(report.text, "(empty)");
        EXPECT_EQ(report.atMs, startMs_ + c.afterMs);
        EXPECT_EQ(report.collected, 0u);
        EXPECT_FALSE(extra_->verified);
        // The failed address is where a FULL CDA begins, every mark cleared.
        const Texts walked = walk();
        ASSERT_FALSE(walked.empty());
        EXPECT_EQ(walked.front(), address->getDescription().c_str());
        EXPECT_EQ(walked.size(), targets_.size());
        rig_.registry.resetTried();

        rig_.runOut(JCdaRunRig::kProviderAllotMs + 1000);
        EXPECT_EQ(rig_.recorder.reports.size(), 1u);
    }
    // The connection that timed out was closed.
    EXPECT_TRUE(silent->waitDone());
}

TEST_F(JCdaVerifyCoordinatorTest, AnAddressOutsideTheRegistryMovesNothing) {
    walkTwo();
    start(rig_.loopback(kVerifyRefused + 1));
    ASSERT_TRUE(rig_.pumpUntilReports(1));
    EXPECT_EQ(rig_.recorder.reports[0].text, "(empty)");
    // The cursor stays on the third address and the first two stay tried.
    EXPECT_EQ(walk(), (Texts{"127.0.0.3", "127.0.0.4", "127.0.0.42"}));
    rig_.runOut(JCdaRunRig::kProviderAllotMs + 1000);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
}

TEST_F(JCdaVerifyCoordinatorTest, StopEndsTheVerificationWithoutAReport) {
    const qdtest::FixedPortLock fixedPorts;
    const auto silent = JCdaRunRig::silentPeer(JCdaRunRig::kSilentOctet);
    ASSERT_NE(silent->port(), 0);
    start(targets_[3]);
    rig_.advance(100);
    coordinator_->stop();
    EXPECT_TRUE(silent->waitDone());
    rig_.runOut(JCdaRunRig::kProviderAllotMs + 1000);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    EXPECT_TRUE(rig_.collector.getEntries().empty());
}

}  // namespace
}  // namespace sockets::jinet
