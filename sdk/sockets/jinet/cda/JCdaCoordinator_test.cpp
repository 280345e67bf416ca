// The full CDA run walking loopback target addresses on a fake clock: addresses whose detectors are
// refused fail at once, a TLS peer makes an address succeed. The order of the attempts, the pause
// after each failed pass, success, the overall time-out, addresses that go away, and stop.
#include "sockets/jinet/cda/JCdaCoordinator.h"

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

constexpr uint32_t kAllotMs = 180000;

class JCdaCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(JCdaCoordinator::create(coordinator_).getCode(), 2000u);
        coordinator_->setAddressRegistry(&rig_.registry);
        rig_.wire(*coordinator_);
    }

    // The addresses the runs were started on, in order.
    Texts attempts() const {
        Texts found;
        for (const std::string& line : rig_.lines("Running CDA to ")) {
            found.push_back(line.substr(15, line.find(',') - 15));
        }
        return found;
    }
    // Pumps until count addresses have failed.
    bool pumpUntilFailures(size_t count) {
        return rig_.pumpUntil([this, count] { return rig_.lines("CDA to ").size() >= count; });
    }

    JCdaRunRig rig_;
    JCdaCoordinatorPtr coordinator_;
};

TEST_F(JCdaCoordinatorTest, WithoutATargetAddressTheListenerHearsAtOnceAndNothingIsLogged) {
    coordinator_->start(&rig_.scheduler, kAllotMs);
    ASSERT_EQ(rig_.recorder.reports.size(), 1u);
    EXPECT_EQ(rig_.recorder.reports[0].text, "(empty)");
    EXPECT_TRUE(rig_.log.messages().empty());
    rig_.advance(kAllotMs);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
}

TEST_F(JCdaCoordinatorTest, OneAddressIsRetriedExactly30000MsAfterEachFailure) {
    rig_.addTargets({41});
    coordinator_->start(&rig_.scheduler, kAllotMs);
    EXPECT_EQ(rig_.lines("Started FULL CDA"),
              Texts{"Started FULL CDA, address count = 1, allotted time = 180000ms"});
    for (size_t pass = 1; pass <= 3; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(pumpUntilFailures(pass));
        rig_.advance(JCdaCoordinator::kPauseMs - 1);
        EXPECT_EQ(attempts().size(), pass);
        rig_.advance(1);
        EXPECT_EQ(attempts().size(), pass + 1);
    }
    EXPECT_EQ(rig_.lines("FULL CDA, pause finished").size(), 3u);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    coordinator_->stop();
}

TEST_F(JCdaCoordinatorTest, APassWalksFromTheCursorThroughEveryAddressThenPausesAndStartsOver) {
    const JAddressList targets = rig_.addTargets({41, 42, 43});
    ASSERT_TRUE(rig_.registry.seekToAddress(targets[1]));
    coordinator_->start(&rig_.scheduler, kAllotMs);
    ASSERT_TRUE(pumpUntilFailures(3));
    EXPECT_EQ(attempts(), (Texts{"127.0.0.42", "127.0.0.43", "127.0.0.41"}));
    rig_.advance(JCdaCoordinator::kPauseMs - 1);
    EXPECT_EQ(attempts().size(), 3u);
    rig_.advance(1);
    ASSERT_TRUE(pumpUntilFailures(6));
    // The pass cleared every tried mark: the next one starts over at the first address.
    EXPECT_EQ(attempts(),
              (Texts{"127.0.0.42", "127.0.0.43", "127.0.0.41", "127.0.0.41", "127.0.0.42", "127.0.0.43"}));
    EXPECT_TRUE(rig_.recorder.reports.empty());
    coordinator_->stop();
}

// Manual use only and no manual entry: every address fails inside the call that started it, so the
// next address starts while the last one's phase is still on the stack.
TEST_F(JCdaCoordinatorTest, AManualOnlyPassWithoutEntriesRunsWithinStart) {
    const uint32_t one = 1;
    const uint32_t two = 2;
    rig_.setSwitches(&one, &two);
    rig_.addTargets({41, 42, 43});
    coordinator_->start(&rig_.scheduler, kAllotMs);
    EXPECT_EQ(attempts(), (Texts{"127.0.0.41", "127.0.0.42", "127.0.0.43"}));
    EXPECT_EQ(rig_.lines("Detected ").size(), 3u);
    rig_.advance(JCdaCoordinator::kPauseMs);
    EXPECT_EQ(attempts().size(), 6u);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    coordinator_->stop();
}

TEST_F(JCdaCoordinatorTest, SuccessOnTheSecondAddressEndsTheRunWithIt) {
    const qdtest::FixedPortLock fixedPorts;
    rig_.addTargets({41, 3, 43});
    coordinator_->start(&rig_.scheduler, kAllotMs);
    // Nothing serves 127.0.0.3 in the first pass; it does from the second.
    ASSERT_TRUE(pumpUntilFailures(3));
    qdtest::OpensslTlsServer server;
    if (!JCdaRunRig::startTlsPeer(server)) {
        GTEST_SKIP() << "cannot listen on " << JCdaRunRig::kPeerAccept << ": " << server.process().output();
    }
    rig_.advance(JCdaCoordinator::kPauseMs);
    ASSERT_TRUE(rig_.pumpUntilReports(1));
    EXPECT_EQ(attempts(), (Texts{"127.0.0.41", "127.0.0.3", "127.0.0.43", "127.0.0.41", "127.0.0.3"}));
    EXPECT_EQ(rig_.lines("Connection Detection"),
              Texts{"Connection Detection success, ellapsed time = 30000 ms"});
    ASSERT_EQ(rig_.recorder.reports.size(), 1u);
    EXPECT_EQ(rig_.recorder.reports[0].text, "127.0.0.3");
    EXPECT_EQ(rig_.recorder.reports[0].collected, 1u);
    rig_.advance(kAllotMs);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
}

TEST_F(JCdaCoordinatorTest, TheOverallTimeOutInsideAPauseEndsTheRun) {
    rig_.addTargets({41});
    const uint64_t begun = rig_.nowMs();
    coordinator_->start(&rig_.scheduler, 40000);
    ASSERT_TRUE(pumpUntilFailures(1));
    rig_.advance(JCdaCoordinator::kPauseMs);
    ASSERT_TRUE(pumpUntilFailures(2));
    rig_.advance(10000);
    EXPECT_EQ(rig_.lines("FULL CDA, timeout"), Texts{"FULL CDA, timeout"});
    ASSERT_EQ(rig_.recorder.reports.size(), 1u);
    EXPECT_EQ(rig_.recorder.reports[0].text, "127.0.0.41");
    EXPECT_EQ(rig_.recorder.reports[0].atMs, begun + 40000);
    // The cancelled pause starts nothing.
    rig_.advance(kAllotMs);
    EXPECT_EQ(attempts().size(), 2u);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
}

TEST_F(JCdaCoordinatorTest, AddressesRemovedDuringARunEndItWithTheEmptyAddress) {
    const JAddressList targets = rig_.addTargets({41, 42});
    coordinator_->start(&rig_.scheduler, kAllotMs);
    rig_.registry.removeAddresses(targets);
    ASSERT_TRUE(rig_.pumpUntilReports(1));
    EXPECT_EQ(rig_.lines("FULL CDA, no more"), Texts{"FULL CDA, no more addresses"});
    EXPECT_EQ(rig_.recorder.reports[0].text, "(empty)");
    rig_.advance(kAllotMs);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
}

TEST_F(JCdaCoordinatorTest, AddressesRemovedDuringAPauseEndItWithTheLastAddress) {
    const JAddressList targets = rig_.addTargets({42});
    coordinator_->start(&rig_.scheduler, kAllotMs);
    ASSERT_TRUE(pumpUntilFailures(1));
    rig_.registry.removeAddresses(targets);
    rig_.advance(JCdaCoordinator::kPauseMs);
    EXPECT_EQ(rig_.lines("FULL CDA, no more"), Texts{"FULL CDA, no more addresses after pause"});
    ASSERT_EQ(rig_.recorder.reports.size(), 1u);
    EXPECT_EQ(rig_.recorder.reports[0].text, "127.0.0.42");
    rig_.advance(kAllotMs);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
    EXPECT_EQ(attempts().size(), 1u);
}

TEST_F(JCdaCoordinatorTest, AStoppedRunNeverReports) {
    rig_.addTargets({41, 42});
    coordinator_->start(&rig_.scheduler, kAllotMs);
    ASSERT_TRUE(pumpUntilFailures(2));
    coordinator_->stop();
    rig_.log.clear();
    rig_.advance(kAllotMs);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    EXPECT_TRUE(attempts().empty());
}

}  // namespace
}  // namespace sockets::jinet
