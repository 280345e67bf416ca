/*
 * Drives processors on a JDetectRig. Tests advance the rig's scheduler clock with run(ms), and its
 * posted tasks run on pass(). The rig's fake generator records each detector it makes in order and
 * each one started in started, with names such as "direct ip/4 :443". Tests make fake detectors
 * succeed or fail, then check the listener count, the collector's entries and the logged wait
 * lines. The fixture starts with port 443 and a target known by literal IPv4 only, so a run has a
 * single direct detector until a proxy is added.
 */
#include "sockets/jinet/detect/JDetectProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/detect/IDetectProcessorListener.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jinet/detect/testing/JDetectRig.h"

namespace sockets::jinet {
namespace {

using testing::JDetectRig;
using testing::JFakeDetector;

// Counts detectCompleted calls; a stopped run must leave the count at 0, and an ended run at 1.
class CountingListener : public IDetectProcessorListener {
public:
    void detectCompleted() override { ++completed; }
    int completed = 0;
};

JSpecRank rankOf(uint32_t value) {
    JSpecRank rank;
    rank.level = value;
    return rank;
}

// An HTTP proxy known by its IPv4 address only.
JProxyDescriptor proxyAt(jscheduler::IPV4 ipv4) {
    // No name and no IPv6, so against a literal target each proxy yields only the literal-IPv4
    // detector named by viaProxy.
    return JProxyDescriptor(eProxyHttp, QDString(), ipv4, jscheduler::IPV6{}, 8080);
}

// The fake generator's name of the literal-address detector through proxy.
std::string viaProxy(const JProxyDescriptor& proxy) {
    return std::string("proxy ip/4 :443 ") + proxy.toString().c_str();
}

class JDetectProcessorTest : public ::testing::Test {
protected:
    // startMs is the rig clock's first value; the clock suite passes one just below 2^32.
    explicit JDetectProcessorTest(uint64_t startMs = 1000000) : rig(startMs) {}

    void SetUp() override {
        ASSERT_TRUE(capture.attach());
        ASSERT_EQ(JDetectProcessor::create(processor).getCode(), QDError::eNoError);
        processor->setListener(&listener);
        processor->setCollector(&collector);
        processor->setConfig(&rig.config);
        processor->setPorts({443});
        processor->setCandidateGenerator(&rig.generator);
        literalTarget();
    }
    void TearDown() override {
        // After an ended run, stop collects nothing again, since the run is already finished.
        processor->stop();
        capture.detach();
    }

    // A target known by its literal IPv4 address only: one direct detector per port.
    void literalTarget() {
        rig.target = JDetectRig::makeTarget("", JDetectRig::kTargetIpv4);
        processor->setTarget(rig.target, nullptr);
    }
    // Direct ranks with value 200 on 443, 180 on 80 and 160 on any other port.
    void directRanks() {
        rig.generator.directRank = [](uint32_t port) {
            // Against start rank 200, port 443 starts at once, 80 after 200 ms, and any other port
            // after 400 ms.
            return rankOf(port == 443 ? 200 : port == 80 ? 180 : 160);
        };
    }
    void startRun(uint32_t ms = 600000) { processor->start(&rig.scheduler, ms); }
    // A processor of its own on rig, to target on ports, started and reporting to this fixture;
    // empty when it cannot be made.
    JDetectProcessorPtr startOwnRun(JDetectRig& own, const JAddressPtr& target, const PortList& ports) {
        // Shares this fixture's listener and collector, so counts add up across runs.
        JDetectProcessorPtr run;
        EXPECT_EQ(JDetectProcessor::create(run).getCode(), QDError::eNoError);
        if (run != nullptr) {
            run->setListener(&listener);
            run->setCollector(&collector);
            run->setConfig(&own.config);
            run->setTarget(target, nullptr);
            run->setPorts(ports);
            run->setCandidateGenerator(&own.generator);
            run->start(&own.scheduler, 600000);
        }
        return run;
    }
    std::shared_ptr<JFakeDetector> direct443() { return rig.generator.get("direct ip/4 :443"); }
    // The log lines about the wait for a better candidate.
    std::vector<std::string> waitLines() const {
        std::vector<std::string> lines;
        for (const std::string& message : capture.messages()) {
            // Both the Begin and the Adjust lines contain this text.
            if (message.find("wait for better candidate") != std::string::npos) {
                lines.push_back(message);
            }
        }
        return lines;
    }

    QDLogCapture capture;
    JDetectRig rig;
    JDetectProcessorPtr processor;
    CountingListener listener;
    JSpecCollector collector;
};

struct TargetCase {
    const char* host;
    jscheduler::IPV4 ipv4;
    std::vector<std::string> detectors;
};

TEST_F(JDetectProcessorTest, DirectVariantsFollowWhatTheTargetIsKnownBy) {
    // With ports 443 and 80, each port gets its variants before the next. No IPv4 drops ip/4; no
    // host drops dns/4 and dns/6.
    const TargetCase cases[] = {
        {"target.test",
         JDetectRig::kTargetIpv4,
         {"direct dns/6 :443", "direct dns/4 :443", "direct ip/4 :443", "direct dns/6 :80",
          "direct dns/4 :80", "direct ip/4 :80"}},
        {"target.test",
         0,
         {"direct dns/6 :443", "direct dns/4 :443", "direct dns/6 :80", "direct dns/4 :80"}},
        {"", JDetectRig::kTargetIpv4, {"direct ip/4 :443", "direct ip/4 :80"}},
    };
    for (const TargetCase& target : cases) {
        SCOPED_TRACE(target.host);
        JDetectRig rig;
        const JDetectProcessorPtr run =
            startOwnRun(rig, JDetectRig::makeTarget(target.host, target.ipv4), {443, 80});
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(rig.generator.order, target.detectors);
        // A started one runs for the generator's protocol.
        for (const std::string& name : rig.generator.started) {
            // handOver sets the generator's protocol id on every detector.
            EXPECT_EQ(rig.generator.get(name)->getSpec()->protocol, eProtocolJedi);
        }
        run->stop();
    }
    // stop never tells the listener.
    EXPECT_EQ(listener.completed, 0);
}

TEST_F(JDetectProcessorTest, DirectDetectorsStartAfterDelaysByRank) {
    // Ranks 200, 180 and 160 give delays of 0, 200 and 400 ms; the runs below land on each
    // boundary.
    directRanks();
    processor->setPorts({443, 80, 8080});
    startRun();
    const std::vector<std::string> first{"direct ip/4 :443"};
    EXPECT_EQ(rig.generator.started, first);
    rig.run(199);
    EXPECT_EQ(rig.generator.started, first);
    rig.run(1);
    EXPECT_EQ(rig.generator.started, (std::vector<std::string>{"direct ip/4 :443", "direct ip/4 :80"}));
    rig.run(199);
    EXPECT_EQ(rig.generator.started.size(), 2u);
    rig.run(1);
    EXPECT_EQ(rig.generator.started.back(), "direct ip/4 :8080");
}

TEST_F(JDetectProcessorTest, ProxyDetectorsStartAfterDelaysByTheReportedRank) {
    directRanks();
    startRun();
    const JProxyDescriptor now = proxyAt(0x0A000002);
    const JProxyDescriptor later = proxyAt(0x0A000003);
    // Rank 100 starts at once and its flags reach the spec; rank 60 waits (100 - 60) * 10 = 400
    // ms.
    processor->addProxy(now, rankOf(100), JDetectionFlags(JDetectionFlags::eSourceIe, 0));
    processor->addProxy(later, rankOf(60), JDetectionFlags());
    EXPECT_EQ(rig.generator.started, (std::vector<std::string>{"direct ip/4 :443", viaProxy(now)}));
    EXPECT_EQ(rig.generator.get(viaProxy(now))->getSpec()->detectionFlags,
              JDetectionFlags(JDetectionFlags::eSourceIe, 0));
    rig.run(399);
    EXPECT_EQ(rig.generator.started.size(), 2u);
    rig.run(1);
    EXPECT_EQ(rig.generator.started.back(), viaProxy(later));
}

TEST_F(JDetectProcessorTest, AProxyOnTheTargetsOwnAddressGetsNoIpv4Detectors) {
    startRun();
    JProxyDescriptor proxy = proxyAt(JDetectRig::kTargetIpv4);
    // A proxy on the target's own IPv4 gets no IPv4 detector, and the literal target allows no
    // other.
    processor->addProxy(proxy, rankOf(100), JDetectionFlags());
    EXPECT_EQ(rig.generator.order, (std::vector<std::string>{"direct ip/4 :443"}));
}

TEST_F(JDetectProcessorTest, AProxyReportedAgainAtRank100ActivatesItsWaitingDetectorsOnly) {
    directRanks();
    startRun();
    const JProxyDescriptor proxy = proxyAt(0x0A000002);
    // Rank 60 defers the proxy detector by 400 ms.
    processor->addProxy(proxy, rankOf(60), JDetectionFlags());
    EXPECT_EQ(rig.generator.started.size(), 1u);
    // applyProxy takes the repeat: no new detector is made, and the deferred one starts at once.
    processor->addProxy(proxy, rankOf(100), JDetectionFlags());
    EXPECT_EQ(rig.generator.started, (std::vector<std::string>{"direct ip/4 :443", viaProxy(proxy)}));
    EXPECT_EQ(rig.generator.order.size(), 2u);
}

TEST_F(JDetectProcessorTest, TheBestPossibleSuccessWaitsOneMillisecond) {
    directRanks();
    processor->setPorts({443, 80});
    startRun();
    // Ranked behind the success: one still running, one still deferred when the wait runs out.
    const JProxyDescriptor proxy = proxyAt(0x0A000002);
    processor->addProxy(proxy, rankOf(100), JDetectionFlags());
    // The direct 443 at rank 200 has nothing ranked ahead, so the level is 0. Being direct without
    // extra wait, it waits 1 ms even with discovery open.
    direct443()->succeed();
    EXPECT_EQ(waitLines(), (std::vector<std::string>{"Begin wait for better candidate for 1ms"}));
    EXPECT_EQ(listener.completed, 0);
    // waitTimeout stops the director and finishes the run.
    rig.run(1);
    EXPECT_EQ(listener.completed, 1);
    ASSERT_EQ(collector.getEntries().size(), 1u);
    EXPECT_EQ(collector.getEntries()[0].getSpec(), direct443()->getSpec());
    // What still ran is stopped and silent; what was deferred never starts.
    const auto proxied = rig.generator.get(viaProxy(proxy));
    // Cancelled by the director stopping; its later success is ignored because the run is
    // finished.
    EXPECT_EQ(proxied->getState(), JConnectDetectorBase::eIdle);
    EXPECT_EQ(proxied->stage().cancels, 1);
    proxied->succeed();
    rig.run(1000);
    // Port 80, deferred by 200 ms, never starts.
    EXPECT_EQ(rig.generator.started, (std::vector<std::string>{"direct ip/4 :443", viaProxy(proxy)}));
    EXPECT_EQ(listener.completed, 1);
    EXPECT_EQ(collector.getEntries().size(), 1u);
}

TEST_F(JDetectProcessorTest, ALevelZeroProxySuccessWaitsUntilDiscoveryCompletes) {
    directRanks();
    startRun();
    // The direct detector fails, so the best will be a proxy.
    direct443()->fail();
    const JProxyDescriptor proxy = proxyAt(0x0A000002);
    processor->addProxy(proxy, rankOf(100), JDetectionFlags());
    // Rank 90 is deferred by 100 ms and ranked behind the best, so it does not add to the level.
    processor->addProxy(proxyAt(0x0A000003), rankOf(90), JDetectionFlags());
    rig.generator.get(viaProxy(proxy))->succeed();
    // Level 0 with a proxy best and discovery open gives 500 ms, of which 100 ms pass here.
    rig.run(100);
    EXPECT_EQ(listener.completed, 0);
    // The wait becomes 1 ms; 400 + 1 - 500 is below 1, so the remainder is clamped to 1 ms.
    processor->proxyDiscoveryCompleted();
    EXPECT_EQ(waitLines(), (std::vector<std::string>{"Begin wait for better candidate for 500ms",
                                                     "Adjust wait for better candidate for another 1ms"}));
    rig.run(1);
    EXPECT_EQ(listener.completed, 1);
}

TEST_F(JDetectProcessorTest, TheWaitFollowsTheLevelOfTheBestSuccess) {
    // Level: the running direct detector plus the proxies reported after the best one, ranked
    // ahead of it (those beyond the nine slots wait idle and count all the same).
    const struct {
        uint32_t level;
        const char* line;
    } cases[] = {
        {1, "Begin wait for better candidate for 1000ms"}, {2, "Begin wait for better candidate for 1500ms"},
        {3, "Begin wait for better candidate for 2000ms"}, {4, "Begin wait for better candidate for 3000ms"},
        {5, "Begin wait for better candidate for 4000ms"}, {6, "Begin wait for better candidate for 5000ms"},
        {7, "Begin wait for better candidate for 6000ms"}, {8, "Begin wait for better candidate for 7000ms"},
        {9, "Begin wait for better candidate for 8000ms"}, {12, "Begin wait for better candidate for 8000ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        capture.clear();
        JDetectRig own;
        // Every direct detector ranks 200, and only the one on 443 runs.
        own.generator.directRank = [](uint32_t /*port*/) { return rankOf(200); };
        const JDetectProcessorPtr run =
            startOwnRun(own, JDetectRig::makeTarget("", JDetectRig::kTargetIpv4), {443});
        ASSERT_NE(run, nullptr);
        const JProxyDescriptor best = proxyAt(0x0A000100);
        run->addProxy(best, rankOf(100), JDetectionFlags());
        for (uint32_t ahead = 1; ahead < c.level; ++ahead) {
            // Ranks 101 and up count as ahead of the best.
            run->addProxy(proxyAt(0x0A000100 + ahead), rankOf(100 + ahead), JDetectionFlags());
        }
        own.generator.get(viaProxy(best))->succeed();
        // Proxies reported before the success start no wait, so there is only one Begin line.
        EXPECT_EQ(waitLines(), (std::vector<std::string>{c.line}));
        run->stop();
    }
}

// The run's clock starts at the given millisecond count; near 2^32 the wait is re-armed across the
// wrap of the 32-bit clock.
class JDetectProcessorClockTest : public JDetectProcessorTest,
                                  public ::testing::WithParamInterface<uint64_t> {
protected:
    JDetectProcessorClockTest() : JDetectProcessorTest(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(StartTimes, JDetectProcessorClockTest,
                         ::testing::Values(1000000, 0x100000000ULL - 3000));

TEST_P(JDetectProcessorClockTest, AnExtraWaitAtLevelThreeShrinksWhenABetterDetectorFails) {
    directRanks();
    startRun();
    const JProxyDescriptor first = proxyAt(0x0A000002);
    const JProxyDescriptor second = proxyAt(0x0A000003);
    const JProxyDescriptor third = proxyAt(0x0A000004);
    processor->addProxy(first, rankOf(130), JDetectionFlags());
    processor->addProxy(second, rankOf(120), JDetectionFlags());
    processor->addProxy(third, rankOf(110), JDetectionFlags());
    const auto best = rig.generator.get(viaProxy(third));
    best->setExtraWait(true);
    // Level 3, with the running direct and the first two proxies ahead: 2000 ms plus the 5000 ms
    // extra gives 7000 ms.
    best->succeed();
    rig.run(1000);
    // After 1000 ms, 6000 ms are left; level 2 gives 1500 + 5000 = 6500, so the rest becomes 6000
    // + 6500 - 7000 = 5500 ms.
    rig.generator.get(viaProxy(first))->fail();
    EXPECT_EQ(waitLines(), (std::vector<std::string>{"Begin wait for better candidate for 7000ms",
                                                     "Adjust wait for better candidate for another 5500ms"}));
    rig.run(5499);
    EXPECT_EQ(listener.completed, 0);
    rig.run(1);
    EXPECT_EQ(listener.completed, 1);
    ASSERT_EQ(collector.getEntries().size(), 1u);
    EXPECT_EQ(collector.getEntries()[0].getSpec(), best->getSpec());
}

TEST_F(JDetectProcessorTest, TheRunStaysOpenUntilDiscoveryCompletesThenEndsOutsideTheCall) {
    startRun();
    // Every detector is done, but discovery is open, so nothing ends even after 20 s.
    direct443()->fail();
    rig.run(20000);
    EXPECT_EQ(listener.completed, 0);
    // checkForEnd posts the finalize task; the listener is not called inside this call.
    processor->proxyDiscoveryCompleted();
    EXPECT_EQ(listener.completed, 0);
    rig.pass();
    EXPECT_EQ(listener.completed, 1);
    EXPECT_TRUE(collector.getEntries().empty());
    // A second report after the end is ignored.
    processor->proxyDiscoveryCompleted();
    rig.pass();
    EXPECT_EQ(listener.completed, 1);
}

TEST_F(JDetectProcessorTest, AHangingDetectorIsAbortedAfterTenSeconds) {
    startRun();
    // The detector fails after 10 s; with discovery open the run goes on.
    rig.run(9999);
    EXPECT_EQ(direct443()->getState(), JConnectDetectorBase::eRunning);
    rig.run(1);
    EXPECT_EQ(direct443()->getState(), JConnectDetectorBase::eFailed);
    EXPECT_EQ(listener.completed, 0);
}

TEST_F(JDetectProcessorTest, TheOverallLimitEndsTheRunAndCancelsWhatRuns) {
    // With a 5000 ms overall limit, onParallelTimeout finishes the run.
    startRun(5000);
    rig.run(4999);
    EXPECT_EQ(listener.completed, 0);
    rig.run(1);
    EXPECT_EQ(listener.completed, 1);
    EXPECT_EQ(direct443()->getState(), JConnectDetectorBase::eIdle);
    EXPECT_EQ(direct443()->stage().cancels, 1);
}

TEST_F(JDetectProcessorTest, StopIsSilentAndLaterEventsAreIgnored) {
    directRanks();
    processor->setPorts({443, 80});
    startRun();
    direct443()->fail();
    processor->proxyDiscoveryCompleted();
    rig.run(200);
    const auto port80 = rig.generator.get("direct ip/4 :80");
    // Port 80 started at 200 ms. Its success, with discovery over and nothing left running, arms
    // and posts the finalize task.
    port80->succeed();
    // The end check passed and the finalize task is posted; stop comes first.
    processor->stop();
    EXPECT_EQ(collector.getEntries().size(), 1u);
    // The posted task runs disarmed and does nothing.
    rig.pass();
    // On a finished run: no detectors are made and no completion is reported.
    processor->addProxy(proxyAt(0x0A000002), rankOf(100), JDetectionFlags());
    processor->proxyDiscoveryCompleted();
    rig.run(20000);
    EXPECT_EQ(listener.completed, 0);
    EXPECT_EQ(rig.generator.order.size(), 2u);
    EXPECT_EQ(collector.getEntries().size(), 1u);
}

TEST_F(JDetectProcessorTest, StopWhileDetectorsRunCancelsThemSilently) {
    startRun();
    processor->stop();
    EXPECT_EQ(direct443()->getState(), JConnectDetectorBase::eIdle);
    direct443()->succeed();
    rig.run(11000);
    EXPECT_EQ(listener.completed, 0);
    EXPECT_TRUE(collector.getEntries().empty());
}

TEST_F(JDetectProcessorTest, AtMostNineDetectorsRunAtOnce) {
    // A target with both host and IPv4 gets three direct variants for port 443.
    rig.target = JDetectRig::makeTarget("target.test", JDetectRig::kTargetIpv4);
    processor->setTarget(rig.target, nullptr);
    startRun();
    for (jscheduler::IPV4 ipv4 = 0x0A000002; ipv4 < 0x0A000006; ++ipv4) {
        // Each proxy, lacking IPv6, adds a by-name IPv4 and a literal IPv4 detector: 3 + 4 * 2 =
        // 11.
        processor->addProxy(proxyAt(ipv4), rankOf(100), JDetectionFlags());
    }
    EXPECT_EQ(rig.generator.order.size(), 11u);
    EXPECT_EQ(rig.generator.started.size(), 9u);
    // The freed slot lets the tracker start the tenth detector.
    rig.generator.get(rig.generator.started.front())->fail();
    EXPECT_EQ(rig.generator.started.size(), 10u);
}

TEST_F(JDetectProcessorTest, AGeneratorWithoutDetectorsLeavesARunThatEndsWithDiscovery) {
    // No detector is ever made, so the tracker has nothing to wait on.
    rig.generator.refuse = true;
    startRun();
    processor->addProxy(proxyAt(0x0A000002), rankOf(100), JDetectionFlags());
    // Discovery ending posts the finalize task, which ends the run on pass.
    processor->proxyDiscoveryCompleted();
    rig.pass();
    EXPECT_EQ(listener.completed, 1);
}

}  // namespace
}  // namespace sockets::jinet
