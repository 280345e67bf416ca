#include "comm/io/ffo/CFFOMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/io/ffo/CFFOLatencyMonitor.h"
#include "comm/io/ffo/FFOCriticalValues.h"
#include "comm/io/ffo/testing/FfoGroupRig.h"
#include "comm/io/ffo/testing/FfoNetworkInstance.h"
#include "comm/io/ffo/testing/RecordingMonitorOwner.h"
#include "peers/ffo/ScriptedFfoPeer.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"

namespace comm::io::ffo {
namespace {

using ::testing::ElementsAre;
using testing::FfoGroupRig;
using ::testing::IsEmpty;
using testing::kAB;
using testing::kIps;
using testing::kSecondUs;
using testing::LoopbackSocketPair;
using testing::RecordingLatencyOwner;
using testing::RecordingMonitorOwner;

// Every critical value lies within 0.001 of minus the exact one-sided 99% quantile.
TEST(FFOCriticalValuesTest, MatchStudentsTQuantiles) {
    EXPECT_EQ(FFOCriticalValues::at(0), -1.0e38f);
    for (size_t k = 1; k <= FFOCriticalValues::kMaxDegrees; ++k) {
        SCOPED_TRACE(k);
        const double exact = boost::math::quantile(boost::math::students_t(static_cast<double>(k)), 0.99);
        EXPECT_NEAR(FFOCriticalValues::at(k), -exact, 0.001);
    }
}

// A monitor of the rig's group, its statistics starting now.
std::shared_ptr<CFFOMonitor> monitorOf(FfoGroupRig& rig, const std::shared_ptr<RecordingMonitorOwner>& owner,
                                       const TStringList& isps = kAB) {
    auto monitor = std::make_shared<CFFOMonitor>(owner, rig.now());
    monitor->setIsps(isps);
    EXPECT_EQ(monitor->attach(rig.group).getCode(), 2000u);
    return monitor;
}

// The t-test over given faded sums: which channel an evaluation recommends.
TEST(CFFOMonitorTest, RecommendsOnlyASignificantlyFasterChannel) {
    struct Case {
        const char* name;
        double count;                 // N
        double meanA, meanB;          // seconds; the sums are N times these
        double spread;                // the variance of the paired differences, seconds squared
        int32_t current;              // the channel in use
        std::vector<int32_t> params;  // parameters 0 and 1 when set
        uint32_t recommended;
    };
    const Case cases[] = {
        {"one sample", 1, 0.005, 0.060, 1e-6, 1, {}, 1},
        {"no spread", 40, 0.050, 0.100, 0, 1, {}, 1},
        {"faster by more than 20 ms", 40, 0.050, 0.100, 1e-6, 1, {}, 0},
        {"faster by less than 20 ms", 40, 0.090, 0.100, 1e-6, 1, {}, 1},
        {"faster by less than 20%", 40, 0.170, 0.200, 1e-6, 1, {}, 1},
        {"faster by more than 20%", 40, 0.150, 0.200, 1e-6, 1, {}, 0},
        {"in use already", 40, 0.050, 0.100, 1e-6, 0, {}, 0},
        {"a negative margin takes the smaller", 40, 0.050, 0.100, 1e-6, 0, {-100, -20}, 1},
        {"a wide spread", 40, 0.050, 0.100, 0.1, 1, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FfoGroupRig rig(kAB);
        const auto server = rig.addServer(kIps);
        const auto owner = std::make_shared<RecordingMonitorOwner>();
        const auto monitor = monitorOf(rig, owner);
        ASSERT_EQ(monitor->setChannel(c.current).getCode(), 2000u);
        if (!c.params.empty()) {
            ASSERT_EQ(monitor->setParameter(0, c.params[0]).getCode(), 2000u);
            ASSERT_EQ(monitor->setParameter(1, c.params[1]).getCode(), 2000u);
        }
        const double n = c.count;
        const double difference = c.meanA - c.meanB;
        // Q so that v = (Q - (S_a - S_b) d) / (N - 1) is the spread.
        const double pairSum = n * difference * difference + c.spread * (n - 1);
        rig.channel("a", [&](CFFOGroup::AddrStat& s) {
            s.sampleSum = n * c.meanA;
            s.pairSums[QDString("b")] = pairSum;
            return 0;
        });
        rig.channel("b", [&](CFFOGroup::AddrStat& s) {
            s.sampleSum = n * c.meanB;
            s.pairSums[QDString("a")] = pairSum;
            return 0;
        });
        const size_t degrees = static_cast<size_t>(std::max(0.0, std::floor(n - 0.5)));
        CFFOGroupTestPeer::setEstimate(*rig.group, n, FFOCriticalValues::at(degrees), true);
        {
            QDMutexLock guard(rig.group->lock());
            monitor->evaluate();
            monitor->afterEvaluate();
        }
        EXPECT_EQ(monitor->getRecommended(), c.recommended);
        if (c.recommended == static_cast<uint32_t>(c.current)) {
            EXPECT_THAT(owner->take(), IsEmpty());
        } else {
            EXPECT_THAT(owner->take(), ElementsAre("best " + std::to_string(c.recommended)));
        }
    }
}

// Channels answering in 5 and 60 ms with the slower in use: the faster is recommended once the
// group has measured for 30 seconds, and at every evaluation until the owner switches.
TEST(CFFOMonitorTest, TheFasterChannelIsRecommendedAfterThirtySeconds) {
    FfoGroupRig rig(kAB);
    const auto server = rig.addServer(kIps);
    const auto owner = std::make_shared<RecordingMonitorOwner>();
    const auto monitor = monitorOf(rig, owner);
    ASSERT_EQ(monitor->setChannel(1).getCode(), 2000u);
    LoopbackSocketPair a;
    LoopbackSocketPair b;
    rig.connectBoth(a, b);
    std::vector<std::string> heard;
    int firstAt = -1;
    for (int second = 0; second < 40; ++second) {
        rig.tick();
        rig.clock->advance(5 + second % 3);
        a.send(a.received());
        rig.data("a", "10.0.0.1", a);
        // b answers in a steady 60 ms, so the paired differences vary with a's answers.
        rig.clock->advance(55 - second % 3);
        b.send(b.received());
        rig.data("b", "10.0.0.2", b);
        rig.clock->advance(940);
        const std::vector<std::string> lines = owner->take();
        if (firstAt < 0 && !lines.empty()) {
            firstAt = second;
            heard = lines;
        }
    }
    EXPECT_EQ(firstAt, 31);
    EXPECT_THAT(heard, ElementsAre("best 0"));
}

TEST(CFFOMonitorTest, ParametersAndChannelsAreChecked) {
    FfoGroupRig rig(kAB);
    const auto monitor = monitorOf(rig, std::make_shared<RecordingMonitorOwner>());
    struct Case {
        uint32_t index;
        int32_t value;
        uint32_t code;
        int32_t stored;
    };
    const Case cases[] = {
        {1, 201, 2005, 20},
        {0, -101, 2005, 20},
        {6, 20, 2005, 0},
        {0, 1000, 2000, 1000},
        {0, FFOConstants::kDefault, 2000, 20},
        {1, -20, 2000, -20},
        {5, 200, 2000, 200},
        {4, -100, 2000, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        EXPECT_EQ(monitor->setParameter(c.index, c.value).getCode(), c.code);
        int32_t value = 0;
        EXPECT_EQ(monitor->getParameter(c.index, value).getCode(), c.index < 6 ? 2000u : 2005u);
        EXPECT_EQ(value, c.stored);
    }
    EXPECT_EQ(monitor->setChannel(-1).getCode(), 2005u);
    EXPECT_EQ(monitor->setChannel(2).getCode(), 2005u);
    EXPECT_EQ(monitor->setChannel(1).getCode(), 2000u);
    EXPECT_EQ(monitor->getChannel(), 1u);
    EXPECT_THAT(rig.dueFromNow(), IsEmpty());  // the first channel is no switch
    EXPECT_EQ(monitor->getChannelCount(), 2u);
}

// A switch is counted and timed, and checked 30 s later; the check reports 0 to 14 s after that.
// Channels above 4 are not timed.
TEST(CFFOMonitorTest, SwitchesAreCountedCheckedAndReported) {
    const TStringList seven = {QDString("a"), QDString("b"), QDString("c"), QDString("d"),
                               QDString("e"), QDString("f"), QDString("g")};
    FfoGroupRig rig(seven, 20);  // the report spreads by 20 % 15 = 5 seconds
    const auto owner = std::make_shared<RecordingMonitorOwner>();
    const auto monitor = monitorOf(rig, owner, seven);
    ASSERT_EQ(monitor->setChannel(6).getCode(), 2000u);
    rig.clock->advance(10000);
    ASSERT_EQ(monitor->setChannel(0).getCode(), 2000u);
    EXPECT_THAT(rig.dueFromNow(), ElementsAre(30 * kSecondUs));
    rig.clock->advance(5000);
    FFOStatistics statistics;
    monitor->getStatistics(statistics);
    EXPECT_EQ(statistics._secondsTotal, 15u);
    EXPECT_EQ(statistics._switchCount, 1u);
    EXPECT_EQ(statistics._secondsCurrentIsBest, 15u);
    EXPECT_THAT(statistics._secondsActive, ElementsAre(5, 0, 0, 0, 0));
    EXPECT_EQ(statistics.currentIp, 0u);

    rig.clock->advance(25001);
    rig.pass();  // the check
    EXPECT_THAT(rig.dueFromNow(), ElementsAre(5 * kSecondUs));
    rig.clock->advance(5001);
    rig.pass();  // the report
    EXPECT_THAT(owner->take(), ElementsAre("performance 6 0 0 0 0 0"));

    monitor->resetStatistics();
    monitor->getStatistics(statistics);
    EXPECT_EQ(statistics._secondsTotal, 0u);
    EXPECT_EQ(statistics._switchCount, 0u);
}

// Without verbose, a switch is logged at debug level without statistics, and its check reports
// nothing.
TEST(CFFOMonitorTest, QuietMonitorsReportNoSwitch) {
    FfoGroupRig rig(kAB);
    const auto owner = std::make_shared<RecordingMonitorOwner>();
    const auto monitor = monitorOf(rig, owner);
    monitor->setVerbose(false);
    ASSERT_EQ(monitor->setChannel(0).getCode(), 2000u);
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    ASSERT_EQ(monitor->setChannel(1).getCode(), 2000u);
    EXPECT_THAT(log.messagesAt(QDLogLevel::eDebug),
                ElementsAre("FFO: switching to channel 1 (was using 0) [a,b]"));
    EXPECT_THAT(log.messagesAt(QDLogLevel::eStatistics), IsEmpty());
    log.detach();
    rig.clock->advance(30001);
    rig.pass();
    EXPECT_THAT(rig.dueFromNow(), IsEmpty());
    EXPECT_THAT(owner->take(), IsEmpty());
}

// The latency monitor shows an unanswered ping as -1.
TEST(CFFOLatencyMonitorTest, AnUnansweredPingShowsAsMinusOne) {
    FfoGroupRig rig(kAB);
    const auto server = rig.addServer(kIps);
    const auto owner = std::make_shared<RecordingLatencyOwner>(2);
    const auto monitor = std::make_shared<CFFOLatencyMonitor>(owner);
    monitor->setIsps(kAB);
    ASSERT_EQ(monitor->attach(rig.group).getCode(), 2000u);
    LoopbackSocketPair a;
    LoopbackSocketPair b;
    rig.connectBoth(a, b);
    int64_t latencies[2] = {};
    int64_t time = 0;
    EXPECT_EQ(monitor->getLatencies(latencies, time).getCode(), 2008u);
    for (int second = 0; second < 3; ++second) {
        rig.tick();
        rig.clock->advance(7);
        a.send(a.received());
        rig.data("a", "10.0.0.1", a);
        rig.clock->advance(993);
    }
    EXPECT_EQ(monitor->getLatencies(latencies, time).getCode(), 2000u);
    EXPECT_NEAR(latencies[0], 7000, 1);  // the seconds' sample, truncated
    EXPECT_EQ(latencies[1], -1);
    EXPECT_EQ(time, rig.now() - kSecondUs);
    EXPECT_EQ(monitor->getChannelCount(), 2u);
}

// A clock running 20 times faster than the uptime clock, from the uptime clock's now on.
class FastClock : public sockets::jscheduler::ISchedulerClock {
public:
    uint64_t getMicroseconds() override { return start_ + (uptime_->getMicroseconds() - start_) * kFactor; }

private:
    static constexpr uint64_t kFactor = 20;
    const sockets::jscheduler::ISchedulerClockPtr uptime_ = sockets::jscheduler::ISchedulerClock::uptime();
    const uint64_t start_ = uptime_->getMicroseconds();
};

// An owner that lets the test wait for its first recommendation.
class WaitingMonitorOwner : public RecordingMonitorOwner {
public:
    QDResult onBestChannel(uint32_t channel) override {
        std::lock_guard<std::mutex> guard(mutex_);
        best_ = static_cast<int>(channel);
        changed_.notify_all();
        return QDError::eNoError;
    }
    // The first channel recommended; -1 when none came within a minute, which is only a safety net.
    int waitForBest() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(1), [&] { return best_ >= 0; });
        return best_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int best_ = -1;
};

// End to end through the real connector and scheduler threads, on a clock 20 times faster than real
// time: servers echoing after 1 and 20 ms make the monitor recommend the faster channel.
TEST(CFFOMonitorEndToEndTest, TheFasterServerAddressWins) {
    const std::string accept = "JEDI response=0&cookie=3 HTTP/1.0\r\n";
    peers::FfoScript fast{accept};
    fast.echoDelayMs = 1;
    peers::FfoScript slow{accept};
    slow.echoDelayMs = 20;
    peers::ScriptedFfoPeer peer({{fast}, {slow}});
    ASSERT_NE(peer.port(), 0);
    const testing::FfoNetworkInstance instance(peer.port());
    ASSERT_EQ(instance.installed().getCode(), 2000u);
    CFFOMain::Settings settings;
    settings.clock = std::make_shared<FastClock>();
    const auto main = std::make_shared<CFFOMain>(settings);
    CFFOGroupPtr group;
    ASSERT_EQ(main->getGroup(kAB, group).getCode(), 2000u);
    const auto owner = std::make_shared<WaitingMonitorOwner>();
    const auto monitor = std::make_shared<CFFOMonitor>(owner, main->nowUs());
    monitor->setIsps(kAB);
    ASSERT_EQ(monitor->attach(group).getCode(), 2000u);
    ASSERT_EQ(monitor->setChannel(1).getCode(), 2000u);
    auto server = std::make_shared<CFFOServer>(true, std::make_shared<testing::RecordingServerOwner>());
    server->setIsps(kAB);
    server->setAddresses({QDString("127.0.0.1"), QDString("127.0.0.2")}, {});
    server->setPorts({peer.port()});
    ASSERT_EQ(server->setGroup(group).getCode(), 2000u);
    EXPECT_EQ(owner->waitForBest(), 0);
    main->stop();
}

}  // namespace
}  // namespace comm::io::ffo
