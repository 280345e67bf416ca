// The full CDA run walking loopback target addresses on a fake clock: addresses whose detectors are
// refused fail at once, a TLS peer makes an address succeed. The order of the attempts, the pause
// after each failed pass, success, the overall time-out, addresses that go away, and stop; an address
// that joins while the pause holds the failed ones, tried at once.
#include "sockets/jinet/cda/JCdaCoordinator.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/cda/testing/JCdaRunRig.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

using Texts = std::vector<std::string>;
using testing::JCdaRunRig;

constexpr uint32_t kAllotMs = 180000;

// The addresses the runs were started on, in order.
Texts attemptsIn(const JCdaRunRig& rig) {
    Texts found;
    for (const std::string& line : rig.lines("Running CDA to ")) {
        found.push_back(line.substr(15, line.find(',') - 15));
    }
    return found;
}

// Pumps until count addresses have failed.
bool pumpUntilFailed(JCdaRunRig& rig, size_t count) {
    return rig.pumpUntil([&rig, count] { return rig.lines("CDA to ").size() >= count; });
}

class JCdaCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(JCdaCoordinator::create(coordinator_).getCode(), 2000u);
        coordinator_->setAddressRegistry(&rig_.registry);
        rig_.wire(*coordinator_);
    }

    Texts attempts() const { return attemptsIn(rig_); }
    bool pumpUntilFailures(size_t count) { return pumpUntilFailed(rig_, count); }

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

// The address's own time-out falls due with the run's: the address run is stopped, so it neither
// reports nor moves the walk on after the run has ended.
TEST_F(JCdaCoordinatorTest, TheOverallTimeOutDuringAnAddressStopsItsRunSilently) {
    const qdtest::FixedPortLock fixedPorts;
    const auto peer = JCdaRunRig::silentPeer(JCdaRunRig::kPeerOctet, 2);
    ASSERT_NE(peer->port(), 0u);
    rig_.addTargets({3, 41});
    const uint64_t begun = rig_.nowMs();
    coordinator_->start(&rig_.scheduler, 5000);
    rig_.advance(4999);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    rig_.advance(1);
    EXPECT_EQ(rig_.lines("FULL CDA, timeout"), Texts{"FULL CDA, timeout"});
    EXPECT_TRUE(rig_.lines("CDA to ").empty());
    ASSERT_EQ(rig_.recorder.reports.size(), 1u);
    EXPECT_EQ(rig_.recorder.reports[0].text, "127.0.0.3");
    EXPECT_EQ(rig_.recorder.reports[0].atMs, begun + 5000);
    rig_.advance(kAllotMs);
    EXPECT_EQ(attempts(), Texts{"127.0.0.3"});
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

// What keeps an address from ever giving a spec.
enum class Fault { eClosedPort, eForeignCertificate, eUnknownName };

// The runs of a table, each on a rig of its own, with a peer for every fault: nothing listens on
// 127.0.0.41, a TLS peer on 127.0.0.5:443 shows a certificate for a name outside the service
// domain, and no name resolves. The TLS peer that gives a spec serves 127.0.0.3:443.
class JCdaCoordinatorJoinTest : public ::testing::Test {
protected:
    static constexpr uint8_t kClosedOctet = 41;
    static constexpr uint8_t kForeignOctet = 5;
    static constexpr char kForeignAccept[] = "127.0.0.5:443";
    static constexpr char kUnknownName[] = "nowhere.test";

    // One run, wired and ready to start.
    struct Run {
        Run() {
            EXPECT_EQ(JCdaCoordinator::create(coordinator).getCode(), 2000u);
            coordinator->setAddressRegistry(&rig.registry);
            rig.wire(*coordinator);
        }
        ~Run() { coordinator->stop(); }

        // An address with that fault, in a group of its own; its text as the attempts show it.
        std::string addFaulty(Fault fault) {
            switch (fault) {
                case Fault::eClosedPort:
                    rig.addTargets({kClosedOctet});
                    return "127.0.0.41";
                case Fault::eForeignCertificate:
                    rig.addTargets({kForeignOctet});
                    return "127.0.0.5";
                case Fault::eUnknownName:
                    rig.registry.addAddresses({std::make_shared<JAddress>(
                        rig.config->getAddressResolver(), QDString(kUnknownName), 0u, jscheduler::IPV6{})});
                    return kUnknownName;
            }
            return {};
        }
        // The address that gives a spec joins, and its client asks the provider, which tells the run.
        void goodJoins() {
            rig.addTargets({JCdaRunRig::kPeerOctet});
            coordinator->tryNewAddresses();
        }

        JCdaRunRig rig;
        JCdaCoordinatorPtr coordinator;
    };

    void SetUp() override {
        resolver_.fail(EAI_NONAME);
        const qdtest::TestCertificateSet& set = qdtest::TestCertificateSet::instance();
        foreignLeaf_ =
            qdtest::TestCertificate::issue(qdtest::CertificateSpec{"elsewhere.test", {"elsewhere.test"}},
                                           set.leafKey, set.intermediate.get());
        if (!JCdaRunRig::startTlsPeer(goodPeer_) ||
            !foreignPeer_.start(*foreignLeaf_, {set.intermediate.get()}, {"-tls1_2"}, kForeignAccept)) {
            GTEST_SKIP() << "cannot listen on 127.0.0.3:443 or " << kForeignAccept << ": "
                         << goodPeer_.process().output() << foreignPeer_.process().output();
        }
    }

    const qdtest::FixedPortLock fixedPorts_;
    jscheduler::JScriptedResolver resolver_;
    std::shared_ptr<const qdtest::TestCertificate> foreignLeaf_;
    qdtest::OpensslTlsServer goodPeer_;
    qdtest::OpensslTlsServer foreignPeer_;
};

// Whatever failed, and however long ago: the address that joins ends the run with its spec at once,
// no time passing on the clock, whether it joins while the failed address still runs (the pass reaches
// it), in the pause after the first pass, or in a later pause.
TEST_F(JCdaCoordinatorJoinTest, AnAddressThatJoinsAfterAFailedOneIsTriedAtOnce) {
    enum class Joins { eWhileTheFailedOneRuns, eInTheFirstPause, eInALaterPause };
    const struct {
        const char* name;
        Fault fault;
        Joins joins;
    } rows[] = {
        {"closed port, joins while it runs", Fault::eClosedPort, Joins::eWhileTheFailedOneRuns},
        {"closed port, joins in the first pause", Fault::eClosedPort, Joins::eInTheFirstPause},
        {"closed port, joins in a later pause", Fault::eClosedPort, Joins::eInALaterPause},
        {"foreign certificate, joins while it runs", Fault::eForeignCertificate,
         Joins::eWhileTheFailedOneRuns},
        {"foreign certificate, joins in the first pause", Fault::eForeignCertificate,
         Joins::eInTheFirstPause},
        {"foreign certificate, joins in a later pause", Fault::eForeignCertificate, Joins::eInALaterPause},
        {"unknown name, joins while it runs", Fault::eUnknownName, Joins::eWhileTheFailedOneRuns},
        {"unknown name, joins in the first pause", Fault::eUnknownName, Joins::eInTheFirstPause},
        {"unknown name, joins in a later pause", Fault::eUnknownName, Joins::eInALaterPause},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Run run;
        JCdaRunRig& rig = run.rig;
        const std::string faulty = run.addFaulty(row.fault);
        run.coordinator->start(&rig.scheduler, kAllotMs);
        Texts expected{faulty};
        if (row.joins != Joins::eWhileTheFailedOneRuns) {
            ASSERT_TRUE(pumpUntilFailed(rig, 1));
        }
        if (row.joins == Joins::eInALaterPause) {
            rig.advance(JCdaCoordinator::kPauseMs);
            ASSERT_TRUE(pumpUntilFailed(rig, 2));
            expected.push_back(faulty);
        }
        const uint64_t joinedAt = rig.nowMs();
        run.goodJoins();
        ASSERT_TRUE(rig.pumpUntilReports(1));
        expected.emplace_back("127.0.0.3");
        EXPECT_EQ(attemptsIn(rig), expected);
        ASSERT_EQ(rig.recorder.reports.size(), 1u);
        EXPECT_EQ(rig.recorder.reports[0].text, "127.0.0.3");
        EXPECT_EQ(rig.recorder.reports[0].collected, 1u);
        EXPECT_EQ(rig.recorder.reports[0].atMs, joinedAt);
        EXPECT_EQ(rig.lines("FULL CDA, pause finished").size(), row.joins == Joins::eInALaterPause ? 1u : 0u);
        rig.runOut(kAllotMs);
        EXPECT_EQ(rig.recorder.reports.size(), 1u);
    }
}

// The pause still holds the addresses that failed: an address that joins and fails as well is tried
// at once and then waits with them, asking again changes nothing, and the next pass over both starts
// when the pause ends, 30000 ms after the pass before it, followed by the next pause.
TEST_F(JCdaCoordinatorJoinTest, TheFailedAddressesStillWaitThePauseWhileAJoinerIsTried) {
    const struct {
        const char* name;
        Fault joiner;
    } rows[] = {
        {"joiner on a closed port", Fault::eClosedPort},
        {"joiner with a foreign certificate", Fault::eForeignCertificate},
        {"joiner with an unknown name", Fault::eUnknownName},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Run run;
        JCdaRunRig& rig = run.rig;
        rig.addTargets({42});
        run.coordinator->start(&rig.scheduler, kAllotMs);
        ASSERT_TRUE(pumpUntilFailed(rig, 1));
        rig.advance(1000);
        const std::string joiner = run.addFaulty(row.joiner);
        run.coordinator->tryNewAddresses();
        ASSERT_TRUE(pumpUntilFailed(rig, 2));
        EXPECT_EQ(attemptsIn(rig), (Texts{"127.0.0.42", joiner}));
        // The joiner's client asks again: both have failed since the pause began.
        run.coordinator->tryNewAddresses();
        rig.advance(JCdaCoordinator::kPauseMs - 1000 - 1);
        EXPECT_EQ(attemptsIn(rig).size(), 2u);
        EXPECT_TRUE(rig.lines("FULL CDA, pause finished").empty());
        rig.advance(1);
        EXPECT_EQ(rig.lines("FULL CDA, pause finished").size(), 1u);
        ASSERT_TRUE(pumpUntilFailed(rig, 4));
        EXPECT_EQ(attemptsIn(rig), (Texts{"127.0.0.42", joiner, "127.0.0.42", joiner}));
        rig.advance(JCdaCoordinator::kPauseMs - 1);
        EXPECT_EQ(attemptsIn(rig).size(), 4u);
        rig.advance(1);
        const Texts third = attemptsIn(rig);
        ASSERT_GE(third.size(), 5u);
        EXPECT_EQ(third[4], "127.0.0.42");
        EXPECT_TRUE(rig.recorder.reports.empty());
    }
}

// An address tried during the pause that is still running when the pause ends (a peer that takes the
// connection and never answers; the detector gives up on its own time): the single address
// coordinator runs one address at a time, so the next pass starts when that run has ended.
TEST_F(JCdaCoordinatorJoinTest, APauseThatEndsWhileAJoinerRunsStartsTheNextPassAfterIt) {
    Run run;
    JCdaRunRig& rig = run.rig;
    const auto peer = JCdaRunRig::silentPeer(JCdaRunRig::kSilentOctet, 8);
    ASSERT_NE(peer->port(), 0u);
    rig.addTargets({42});
    run.coordinator->start(&rig.scheduler, kAllotMs);
    ASSERT_TRUE(pumpUntilFailed(rig, 1));
    rig.advance(JCdaCoordinator::kPauseMs - 1000);
    rig.addTargets({JCdaRunRig::kSilentOctet});
    run.coordinator->tryNewAddresses();
    rig.advance(1000);
    EXPECT_EQ(rig.lines("FULL CDA, pause finished").size(), 1u);
    EXPECT_EQ(attemptsIn(rig), (Texts{"127.0.0.42", "127.0.0.4"}));
    const uint64_t limit = rig.nowMs() + kAllotMs;
    while (rig.lines("CDA to 127.0.0.4,").empty() && rig.nowMs() < limit) {
        rig.advance(1);
    }
    ASSERT_TRUE(rig.pumpUntil([&rig] { return attemptsIn(rig).size() >= 3; }));
    Texts steps;
    for (const std::string& message : rig.log.messages()) {
        if (message.rfind("Running CDA to ", 0) == 0 || message.rfind("CDA to ", 0) == 0 ||
            message.rfind("FULL CDA, pause", 0) == 0) {
            steps.push_back(message.substr(0, message.find(", time left")));
        }
    }
    steps.resize(6);
    EXPECT_EQ(steps,
              (Texts{"Running CDA to 127.0.0.42", "CDA to 127.0.0.42, failed", "Running CDA to 127.0.0.4",
                     "FULL CDA, pause finished", "CDA to 127.0.0.4, failed", "Running CDA to 127.0.0.42"}));
    EXPECT_TRUE(rig.recorder.reports.empty());
}

}  // namespace
}  // namespace sockets::jinet
