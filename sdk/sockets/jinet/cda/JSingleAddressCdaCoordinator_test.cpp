// One address through its detection phases against real loopback peers on a fake clock: which
// phases the switches ask for, how the address ends (failed, success, time-out) and that a stopped
// run or phase never reports.
#include "sockets/jinet/cda/JSingleAddressCdaCoordinator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/cda/ICdaPhaseListener.h"
#include "sockets/jinet/cda/JCdaPhaseCoordinatorManual.h"
#include "sockets/jinet/cda/testing/JCdaRunRig.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OpensslTlsServer.h"

namespace sockets::jinet {
namespace {

using Texts = std::vector<std::string>;
using testing::JCdaRunRig;

// Nothing listens there: its detectors fail at once.
constexpr uint8_t kSingleRefused = 41;
// Far longer than any run here should take; advancing the clock by this much after a run has ended
// shows that no late report follows.
constexpr uint32_t kSingleAllotMs = 60000;

// One coordinator per test, wired to the rig's recorder, configuration, store, collector and
// protocol; start aims it at a loopback literal without group data.
class JSingleAddressCdaCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 2000 is create's success code; ASSERT in SetUp stops the test before the wiring could
        // use an empty pointer.
        ASSERT_EQ(JSingleAddressCdaCoordinator::create(coordinator_).getCode(), 2000u);
        rig_.wire(*coordinator_);
    }

    // The target is set before each start, as start requires; the fake clock is not moved here.
    void start(uint8_t lastOctet, uint32_t ms = kSingleAllotMs) {
        coordinator_->setTarget(rig_.loopback(lastOctet), nullptr);
        coordinator_->start(&rig_.scheduler, ms);
    }

    JCdaRunRig rig_;
    JSingleAddressCdaCoordinatorPtr coordinator_;
};

TEST_F(JSingleAddressCdaCoordinatorTest, TheSwitchesDecideThePhasesOfEachAddress) {
    // A pointer to one of these is written as the stored switch value; a null pointer deletes the
    // value.
    const uint32_t zero = 0;
    const uint32_t one = 1;
    const uint32_t two = 2;
    struct Case {
        const char* name;
        const uint32_t* enabled;
        const uint32_t* use;
        Texts detected;
    };
    // "source: (none)" marks the automatic phase. With Enabled 0 the Use value is not read, so
    // that case runs the automatic phase only, even with Use 2.
    const Case cases[] = {
        {"nothing stored: automatic only",
         nullptr,
         nullptr,
         {"Detected 0 connections to 127.0.0.41, source: (none)"}},
        {"enabled 0, use 2 not read", &zero, &two, {"Detected 0 connections to 127.0.0.41, source: (none)"}},
        {"enabled 1, use 2: manual only",
         &one,
         &two,
         {"Detected 0 connections to 127.0.0.41, source: Manual"}},
        {"enabled 1, use 1: manual, then automatic",
         &one,
         &one,
         {"Detected 0 connections to 127.0.0.41, source: Manual",
          "Detected 0 connections to 127.0.0.41, source: (none)"}},
    };
    // One coordinator for every case: the switches are read afresh at each start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.setSwitches(c.enabled, c.use);
        // Cleared on every pass so the reports and lines belong to this start alone.
        rig_.recorder.reports.clear();
        rig_.log.clear();
        start(kSingleRefused);
        // Pumping never moves the fake clock, so the report must come from refused connections
        // rather than from a time-out.
        ASSERT_TRUE(rig_.pumpUntilReports(1));
        EXPECT_EQ(rig_.lines("Detected "), c.detected);
        EXPECT_EQ(rig_.lines("CDA to "), Texts{"CDA to 127.0.0.41, failed"});
        ASSERT_EQ(rig_.recorder.reports.size(), 1u);
        EXPECT_EQ(rig_.recorder.reports[0].address, coordinator_->getAddress());
        EXPECT_EQ(rig_.recorder.reports[0].collected, 0u);
    }
    // The allotments of the finished runs pass with no second report, which shows finish cancelled
    // the time-out.
    rig_.advance(kSingleAllotMs);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
}

TEST_F(JSingleAddressCdaCoordinatorTest, TheFirstPhaseThatVerifiesACandidateEndsTheAddress) {
    const qdtest::FixedPortLock fixedPorts;
    qdtest::OpensslTlsServer server;
    if (!JCdaRunRig::startTlsPeer(server)) {
        GTEST_SKIP() << "cannot listen on " << JCdaRunRig::kPeerAccept << ": " << server.process().output();
    }
    const uint32_t one = 1;
    struct Case {
        const char* name;
        const uint32_t* enabled;
        Texts detected;
    };
    const Case cases[] = {
        {"automatic only", nullptr, {"Detected 1 connections to 127.0.0.3, source: (none)"}},
        {"the manual entry verifies: no automatic phase",
         &one,
         {"Detected 1 connections to 127.0.0.3, source: Manual"}},
    };
    // Both cases use Use 1 (manual, then automatic). In the second case the Manual phase leaves a
    // spec, so the automatic phase never starts and logs no Detected line.
    rig_.addManualTlsEntry("0000", JCdaRunRig::kPeerPort);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.setSwitches(c.enabled, &one);
        rig_.recorder.reports.clear();
        // A spec left from the previous case would count as success before any phase ran, so the
        // collector starts empty.
        rig_.collector.clear();
        rig_.log.clear();
        start(3);
        ASSERT_TRUE(rig_.pumpUntilReports(1));
        EXPECT_EQ(rig_.lines("Detected "), c.detected);
        EXPECT_EQ(rig_.lines("CDA to "), Texts{"CDA to 127.0.0.3, success"});
        ASSERT_EQ(rig_.recorder.reports.size(), 1u);
        EXPECT_EQ(rig_.recorder.reports[0].collected, 1u);
        EXPECT_EQ(rig_.collector.getEntries()[0].getSpec()->type, eConnectionSsl);
    }
    rig_.advance(kSingleAllotMs);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
}

TEST_F(JSingleAddressCdaCoordinatorTest, TheRunTimesOutAtTheEndOfItsAllotment) {
    const qdtest::FixedPortLock fixedPorts;
    // The silent peer accepts connections and never answers, so no phase ends by itself; only the
    // 5000 ms allotment ends the run.
    const auto peer = JCdaRunRig::silentPeer(JCdaRunRig::kPeerOctet, 2);
    ASSERT_NE(peer->port(), 0u);
    const uint64_t begun = rig_.nowMs();
    start(3, 5000);
    rig_.advance(4999);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    rig_.advance(1);
    EXPECT_EQ(rig_.lines("CDA to "), Texts{"CDA to 127.0.0.3, timeout"});
    ASSERT_EQ(rig_.recorder.reports.size(), 1u);
    // The time-out fires exactly when the allotment runs out, not one pass later.
    EXPECT_EQ(rig_.recorder.reports[0].atMs, begun + 5000);
    rig_.advance(kSingleAllotMs);
    EXPECT_EQ(rig_.recorder.reports.size(), 1u);
}

TEST_F(JSingleAddressCdaCoordinatorTest, AStoppedRunNeverReports) {
    const qdtest::FixedPortLock fixedPorts;
    const auto peer = JCdaRunRig::silentPeer(JCdaRunRig::kPeerOctet, 2);
    ASSERT_NE(peer->port(), 0u);
    const uint32_t one = 1;
    // Manual, then automatic, against the silent peer; stopping at 100 ms leaves the Manual phase
    // mid-connection.
    rig_.setSwitches(&one, &one);
    rig_.addManualTlsEntry("0000", JCdaRunRig::kPeerPort);
    start(3);
    rig_.advance(100);
    coordinator_->stop();
    // Twice the allotment passes, yet neither a report nor the "CDA to" line appears: stop tells
    // the listener nothing.
    rig_.advance(2 * kSingleAllotMs);
    EXPECT_TRUE(rig_.recorder.reports.empty());
    EXPECT_TRUE(rig_.lines("CDA to ").empty());
}

// Counts the phaseFinished calls of a phase run on its own.
class PhaseRecorder : public ICdaPhaseListener {
public:
    void phaseFinished() override { ++finished; }
    int finished = 0;
};

// The manual phase on its own: stopping it also disarms its time-out, so it never reports later.
TEST_F(JSingleAddressCdaCoordinatorTest, AStoppedManualPhaseNeverReports) {
    const qdtest::FixedPortLock fixedPorts;
    const auto peer = JCdaRunRig::silentPeer(JCdaRunRig::kPeerOctet, 2);
    ASSERT_NE(peer->port(), 0u);
    rig_.addManualTlsEntry("0000", JCdaRunRig::kPeerPort);
    PhaseRecorder recorder;
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "running");
        recorder.finished = 0;
        std::shared_ptr<JCdaPhaseCoordinatorManual> phase;
        ASSERT_EQ(JCdaPhaseCoordinatorManual::create(phase).getCode(), 2000u);
        phase->setConfig(rig_.config.get());
        phase->setSpecStore(rig_.store.get());
        phase->setAuthProvider(rig_.authProvider);
        phase->setTarget(rig_.loopback(3), nullptr);
        phase->setListener(&recorder);
        phase->setCollector(&rig_.collector);
        phase->setProtocol(&rig_.protocol);
        EXPECT_STREQ(phase->getName().c_str(), "Manual");
        // The 2000 ms allotment runs out inside the 5100 ms advanced, so a running phase reports
        // by then, and the running case makes the stopped case's zero meaningful.
        phase->start(&rig_.scheduler, 2000);
        rig_.advance(100);
        if (stopped) {
            phase->stop();
        }
        rig_.advance(5000);
        EXPECT_EQ(recorder.finished, stopped ? 0 : 1);
    }
}

}  // namespace
}  // namespace sockets::jinet
