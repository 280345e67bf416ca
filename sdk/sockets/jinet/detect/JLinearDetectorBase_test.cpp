/*
 * Tests JLinearDetectorBase through a fake detector wired to a rig with a scheduler, target and
 * counting collector. They check descriptions, logging, the single report per run, cancel and
 * restart, the 10000 ms limit, refused plans, and a submitter whose stage has no name.
 */
#include "sockets/jinet/detect/JLinearDetectorBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/detect/JDetectStageSubmitter.h"
#include "sockets/jinet/detect/JHttpsDirectDetector443.h"
#include "sockets/jinet/detect/testing/JDetectRig.h"
#include "sockets/jinet/detect/testing/JDetectorRecordBuilder.h"
#include "sockets/jinet/protocol/testing/JPlanFixture.h"

namespace sockets::jinet {
namespace {

using testing::JCountingCandidateCollector;
using testing::JDetectRig;
using testing::JFakeDetector;

// Each test gets a log capture, a rig, a report counter and a fake detector on port 443 resolved
// by name.
class JLinearDetectorBaseTest : public ::testing::Test {
protected:
    // The capture is attached before anything logs, so the "Trying" and "Detect" lines of start
    // are seen.
    void SetUp() override {
        ASSERT_TRUE(capture.attach());
        detector->setPort(443);
        detector->setByName(true);
        // Wiring links the detector to the rig's target, scheduler and the reports collector
        // before any start.
        rig.wire(*detector, &reports);
    }
    void TearDown() override { capture.detach(); }

    // The log messages that begin with prefix.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& message : capture.messages()) {
            // rfind from position 0 matches only at the start, so this is a prefix test.
            if (message.rfind(prefix, 0) == 0) {
                lines.push_back(message);
            }
        }
        return lines;
    }
    std::string target() const { return rig.target->getDescription().c_str(); }

    QDLogCapture capture;
    JDetectRig rig;
    JCountingCandidateCollector reports;
    // The detector is shared-owned, as start requires for shared_from_this.
    std::shared_ptr<JFakeDetector> detector = std::make_shared<JFakeDetector>(testing::makeDetectorRecord());
};

// Changing the resolution, address family, proxy and flags must change the description text.
TEST_F(JLinearDetectorBaseTest, DescribesDirectAndProxiedCandidates) {
    // By name over IPv4 with no detection flags shows as "<dns/4> [_]".
    EXPECT_EQ(std::string(detector->describe().c_str()), target() + ":443 <dns/4> [_]");
    detector->setByName(false);
    detector->setIpv6(true);
    // An HTTP proxy named proxy.test on 3128 with an IPv6 address and no name resolution appears
    // as "HTTP=proxy.test:3128<ip/6>".
    detector->setProxy(JProxyDescriptor(eProxyHttp, QDString("proxy.test"), 0, jscheduler::IPV6{}, 3128));
    detector->setDetectionFlags(JDetectionFlags(JDetectionFlags::eSourceUser, 0));
    EXPECT_EQ(std::string(detector->describe().c_str()),
              target() + ":443 (proxy: HTTP=proxy.test:3128<ip/6>) [U]");
}

// One start gives one "Trying" line and one stage start line, and a second succeed does not report
// again.
TEST_F(JLinearDetectorBaseTest, ARunLogsItsStagesAndReportsOnce) {
    detector->start(&rig.scheduler);
    const std::string description = target() + ":443 <dns/4> [_]";
    EXPECT_EQ(linesStartingWith("Trying "), (std::vector<std::string>{"Trying " + description}));
    EXPECT_EQ(linesStartingWith("Detect: "), (std::vector<std::string>{"Detect: FAKE to " + description}));
    // start copies the detector's protocol into the spec; the fake's protocol is JEDI.
    EXPECT_EQ(detector->getSpec()->protocol, eProtocolJedi);
    EXPECT_EQ(detector->getState(), JConnectDetectorBase::eRunning);
    detector->succeed();
    EXPECT_EQ(linesStartingWith("Detect: ").back(), "Detect: FAKE to " + description + " stage 1/1 >OK<");
    EXPECT_EQ(detector->getState(), JConnectDetectorBase::eSucceeded);
    EXPECT_EQ(reports.succeeded, 1);
    // The state is already succeeded, so the collector still counts one.
    detector->succeed();
    EXPECT_EQ(reports.succeeded, 1);
}

// A stage failing with not found logs ERR on its stage line and reports one failure.
TEST_F(JLinearDetectorBaseTest, AFailedStageLogsErrAndFails) {
    detector->start(&rig.scheduler);
    detector->fail(QDResult(QDError::eNotFound));
    EXPECT_NE(linesStartingWith("Detect: ").back().find(" stage 1/1 >ERR<"), std::string::npos);
    EXPECT_EQ(detector->getState(), JConnectDetectorBase::eFailed);
    EXPECT_EQ(reports.failed, 1);
}

// After cancel the state is idle, the stage's cancel count is one, and letting 11000 ms pass still
// reports nothing. A second start runs the stage again and can succeed.
TEST_F(JLinearDetectorBaseTest, ACancelledRunIsIdleSilentAndCanStartAgain) {
    detector->start(&rig.scheduler);
    detector->cancel();
    EXPECT_EQ(detector->getState(), JConnectDetectorBase::eIdle);
    EXPECT_EQ(detector->stage().cancels, 1);
    // 11000 ms exceeds the 10000 ms run limit, so a report here would mean cancel left the timer
    // running.
    rig.run(11000);
    EXPECT_EQ(reports.succeeded + reports.failed, 0);
    detector->start(&rig.scheduler);
    EXPECT_EQ(detector->stage().starts, 2);
    detector->succeed();
    EXPECT_EQ(reports.succeeded, 1);
}

// 9999 ms leaves the plan running; the next millisecond reaches kRunLimitMs and the abort becomes
// a failure.
TEST_F(JLinearDetectorBaseTest, ARunLongerThanTenSecondsFails) {
    detector->start(&rig.scheduler);
    rig.run(9999);
    EXPECT_EQ(reports.failed, 0);
    rig.run(1);
    EXPECT_EQ(reports.failed, 1);
    EXPECT_EQ(detector->getState(), JConnectDetectorBase::eFailed);
}

// The builder's plan check refuses the plan, so start reports a failure at once.
TEST_F(JLinearDetectorBaseTest, APlanWithoutItsTlsStageFailsWithoutRunning) {
    // No TLS factory is installed, so the plan cannot end in TLS as port 443 asks.
    const auto https = std::make_shared<JHttpsDirectDetector443>(testing::makeDetectorRecord(), true, false);
    rig.wire(*https, &reports);
    https->start(&rig.scheduler);
    EXPECT_EQ(https->getState(), JConnectDetectorBase::eFailed);
    EXPECT_EQ(reports.failed, 1);
    // No stage was started, so no Detect line appears; only the refusal is logged.
    EXPECT_TRUE(linesStartingWith("Detect: ").empty());
    EXPECT_EQ(linesStartingWith("JLinearDetectorBase: plan for ").size(), 1u);
}

// A stage submitted with a null name still starts and finishes through the submitter without
// logging Detect lines.
TEST_F(JLinearDetectorBaseTest, AStageWithoutANameIsWrappedButLogsNothing) {
    const auto director = std::make_shared<jscheduler::JStageDirector>();
    JDetectStageSubmitter submitter(QDString("somewhere"), director);
    const auto stage = std::make_shared<testing::JCommandedStage>();
    submitter.submitStage(stage, nullptr);
    // The largest uint32 limit keeps the director from aborting during the test.
    director->start(&rig.scheduler, 0xFFFFFFFF);
    EXPECT_EQ(stage->starts, 1);
    stage->succeed();
    EXPECT_TRUE(linesStartingWith("Detect: ").empty());
}

}  // namespace
}  // namespace sockets::jinet
