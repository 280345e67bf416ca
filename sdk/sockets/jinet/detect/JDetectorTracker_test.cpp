/*
 * Tests JDetectorTracker against a real parallel director and the rig's scheduler clock. The cases
 * cover rank order within the concurrency limit, deferred starts across the 32-bit clock wrap,
 * proxy upgrades that move due times, best-candidate counting, candidate collection, and a wake-up
 * that outlives the tracker. SlotListener relays the director's capacity callback to startPending,
 * and started records detector names in the order they start.
 */
#include "sockets/jinet/detect/JDetectorTracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jinet/detect/testing/JDetectRig.h"

namespace sockets::jinet {
namespace {

using testing::JCountingCandidateCollector;
using testing::JDetectRig;
using testing::JFakeDetector;

// Stands in for the processor towards the director: a free slot starts what waits.
class SlotListener : public jscheduler::IParallelDirectorListener {
public:
    void onParallelTasksFinished(bool /*decided*/) override {}
    void onParallelTimeout() override {}
    // Without this relay, a finishing detector would free a slot, but no idle detector would be
    // started into it.
    void onParallelCapacityAvailable() override { tracker->startPending(); }

    JDetectorTrackerPtr tracker;
};

JSpecRank trackedRankOf(uint32_t value) {
    JSpecRank rank;
    rank.level = value;
    return rank;
}

JProxyDescriptor trackedProxyAt(const char* host, uint16_t port) {
    return JProxyDescriptor(eProxyHttp, QDString(host), 0, jscheduler::IPV6{}, port);
}

class JDetectorTrackerTest : public ::testing::Test {
protected:
    // The rig's clock begins at startMs; the default is far from the 32-bit wrap, and the wrap
    // fixture passes its own value.
    explicit JDetectorTrackerTest(uint64_t startMs = 1000000) : rig(startMs) {}

    void SetUp() override {
        ASSERT_TRUE(capture.attach());
        ASSERT_EQ(jscheduler::JParallelDirector::create(director).getCode(), QDError::eNoError);
        // Tests that change limit afterwards must call setMaxConcurrent again themselves.
        director->setMaxConcurrent(limit);
        slots->tracker = tracker;
        director->setListener(slots);
        tracker->setDirector(director);
        tracker->setScheduler(&rig.scheduler);
    }
    void TearDown() override { capture.detach(); }

    // A detector named name of the given rank value (a proxy one when proxy is set), wired.
    std::shared_ptr<JFakeDetector> make(const std::string& name, uint32_t rank,
                                        const JProxyDescriptor* proxy = nullptr) {
        auto detector = std::make_shared<JFakeDetector>(testing::makeDetectorRecord());
        detector->setPort(443);
        detector->setRank(trackedRankOf(rank));
        if (proxy != nullptr) {
            detector->setProxy(*proxy);
        }
        detector->stage().name = name;
        detector->stage().startLog = &started;
        // Wired into the rig so that its successes and failures are counted in reports.
        rig.wire(*detector, &reports);
        return detector;
    }

    void startRun() {
        director->start(&rig.scheduler, 0xFFFFFFFF);
        tracker->start();
    }

    QDLogCapture capture;
    JDetectRig rig;
    uint32_t limit = 9;
    jscheduler::JParallelDirectorPtr director;
    JDetectorTrackerPtr tracker = std::make_shared<JDetectorTracker>();
    std::shared_ptr<SlotListener> slots = std::make_shared<SlotListener>();
    JCountingCandidateCollector reports;
    std::vector<std::string> started;
};

TEST_F(JDetectorTrackerTest, NothingRunsBeforeStartThenRankOrderWithinTheFreeSlots) {
    // Two slots only. The three detectors queue until start, then high (200) and middle (180) take
    // the slots while low (150) waits, so the run is unfinished. The -5 delay acts like 0.
    limit = 2;
    director->setMaxConcurrent(limit);
    tracker->addDetector(make("low", 150), 0);
    tracker->addDetector(make("high", 200), -5);
    tracker->addDetector(make("middle", 180), 0);
    EXPECT_TRUE(started.empty());
    startRun();
    EXPECT_EQ(started, (std::vector<std::string>{"high", "middle"}));
    EXPECT_FALSE(tracker->isFinished());
}

TEST_F(JDetectorTrackerTest, EqualRanksRunInTheOrderOfAddition) {
    startRun();
    // Added after start with free slots, each detector starts inside its own addDetector call, so
    // order follows addition.
    for (const char* name : {"a", "b", "c"}) {
        tracker->addDetector(make(name, 180), 0);
    }
    EXPECT_EQ(started, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(JDetectorTrackerTest, APositiveDelayDefersEvenWhenSmall) {
    startRun();
    // A 1 ms delay is still deferred; the detector starts only when the clock moves 1 ms and the
    // wake-up fires.
    tracker->addDetector(make("soon", 200), 1);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(tracker->isFinished());
    rig.run(1);
    EXPECT_EQ(started, (std::vector<std::string>{"soon"}));
}

TEST_F(JDetectorTrackerTest, FinishedDetectorsFreeSlotsAndTheRunEnds) {
    limit = 2;
    director->setMaxConcurrent(limit);
    auto first = make("first", 200);
    auto second = make("second", 190);
    auto third = make("third", 180);
    // Added out of rank order; sorting gives the two slots to first (200) and second (190).
    for (const auto& detector : {third, first, second}) {
        tracker->addDetector(detector, 0);
    }
    startRun();
    EXPECT_EQ(started, (std::vector<std::string>{"first", "second"}));
    // The failure frees a slot, the capacity callback reaches startPending, and third starts at
    // once.
    first->fail();
    EXPECT_EQ(started, (std::vector<std::string>{"first", "second", "third"}));
    second->succeed();
    EXPECT_FALSE(tracker->isFinished());
    third->succeed();
    EXPECT_TRUE(tracker->isFinished());
    EXPECT_EQ(reports.failed, 1);
    EXPECT_EQ(reports.succeeded, 2);
}

class JDetectorTrackerWrapTest : public JDetectorTrackerTest {
protected:
    // 50 ms before the 32-bit millisecond clock wraps.
    JDetectorTrackerWrapTest() : JDetectorTrackerTest(0x100000000ULL - 50) {}
};

TEST_F(JDetectorTrackerWrapTest, DueTimesAcrossTheWrapKeepTheirOrder) {
    startRun();
    // The due times land at 50 (past the wrap), 0xFFFFFFEC (before it) and 0 (at it). A plain
    // unsigned comparison would put at wrap and after wrap ahead of before wrap.
    tracker->addDetector(make("after wrap", 200), 100);
    tracker->addDetector(make("before wrap", 200), 30);
    tracker->addDetector(make("at wrap", 200), 50);
    // After 29 ms nothing is due, 1 more reaches +30, 20 more reaches +50, and 49 plus 1 reaches
    // +100.
    rig.run(29);
    EXPECT_TRUE(started.empty());
    rig.run(1);
    EXPECT_EQ(started, (std::vector<std::string>{"before wrap"}));
    rig.run(20);
    EXPECT_EQ(started, (std::vector<std::string>{"before wrap", "at wrap"}));
    rig.run(49);
    EXPECT_EQ(started.size(), 2u);
    rig.run(1);
    EXPECT_EQ(started, (std::vector<std::string>{"before wrap", "at wrap", "after wrap"}));
    EXPECT_FALSE(tracker->isFinished());
}

TEST_F(JDetectorTrackerTest, BestCandidateInfoCountsUnfinishedDetectorsAheadDirectOnce) {
    const JProxyDescriptor proxy = trackedProxyAt("proxy.test", 8080);
    auto directA = make("direct a", 203);
    auto directB = make("direct b", 202);
    auto proxied = make("proxy", 150, &proxy);
    auto failed = make("failed", 140);
    auto best = make("best", 100, &proxy);
    auto later = make("later", 90);
    for (const auto& detector : {directA, directB, proxied, failed, best, later}) {
        tracker->addDetector(detector, 0);
    }
    bool bestIsDirect = true;
    bool longer = true;
    startRun();
    // Nothing has succeeded yet, so the sentinel comes back and both flags keep their true values.
    EXPECT_EQ(tracker->getBestCandidateInfo(bestIsDirect, longer), 0xFFFFFFFFu);
    EXPECT_TRUE(bestIsDirect);
    EXPECT_TRUE(longer);
    failed->fail();
    best->setExtraWait(true);
    best->succeed();
    // direct a counts once for both running direct detectors, proxy (150) counts, and failed is
    // skipped, giving 2; best is a proxy that wants extra wait.
    EXPECT_EQ(tracker->getBestCandidateInfo(bestIsDirect, longer), 2u);
    EXPECT_FALSE(bestIsDirect);
    EXPECT_TRUE(longer);
    directA->succeed();
    // direct a now succeeds at the top with nothing unfinished ahead, giving 0, direct, and no
    // extra wait.
    EXPECT_EQ(tracker->getBestCandidateInfo(bestIsDirect, longer), 0u);
    EXPECT_TRUE(bestIsDirect);
    EXPECT_FALSE(longer);
}

TEST_F(JDetectorTrackerTest, ApplyProxyAtRank100ActivatesWaitingDetectorsInsideTheCall) {
    startRun();
    const JProxyDescriptor bare = trackedProxyAt("proxy.test", 8080);
    // waiting is deferred by 400 ms while other starts now; both carry the same bare proxy.
    tracker->addDetector(make("waiting", 60, &bare), 400);
    tracker->addDetector(make("other", 60, &bare), 0);
    EXPECT_EQ(started, (std::vector<std::string>{"other"}));
    // The host differs in case from the bare descriptor, yet applyProxy reports a match below.
    JProxyDescriptor found = trackedProxyAt("PROXY.test", 8080);
    found.ipv4 = 0x0A000009;
    JDetectionFlags flags(JDetectionFlags::eSourceUser, 0);
    // Rank 100 gives a new delay of 0, so waiting's due time moves to now and activateDue starts
    // it inside the call.
    EXPECT_TRUE(tracker->applyProxy(found, trackedRankOf(100), flags));
    EXPECT_EQ(started, (std::vector<std::string>{"other", "waiting"}));
    EXPECT_FALSE(tracker->isFinished());
}

TEST_F(JDetectorTrackerTest, ApplyProxyUpgradesMatchesAndMovesTheirDueTime) {
    startRun();
    const JProxyDescriptor bare = trackedProxyAt("proxy.test", 8080);
    auto waiting = make("waiting", 60, &bare);
    tracker->addDetector(waiting, 400);
    waiting->setByName(true);
    JProxyDescriptor found = trackedProxyAt("proxy.test", 8080);
    found.ipv4 = 0x0A000009;
    EXPECT_TRUE(
        tracker->applyProxy(found, trackedRankOf(80), JDetectionFlags(JDetectionFlags::eSourceIe, 0)));
    // The 80 plus the by-name bonus, set just before the call, gives 82.
    EXPECT_EQ(waiting->getSpec()->rank.getValue(), 82u);
    EXPECT_EQ(waiting->getSpec()->proxy.ipv4, 0x0A000009u);
    EXPECT_EQ(waiting->getSpec()->detectionFlags, JDetectionFlags(JDetectionFlags::eSourceIe, 0));
    // Now due 200 ms after it was added; the armed wake-up at 400 ms or the next activation
    // starts it. A detector added now activates what is due.
    rig.run(200);
    tracker->addDetector(make("trigger", 10), 1000);
    EXPECT_EQ(started, (std::vector<std::string>{"waiting"}));
}

TEST_F(JDetectorTrackerTest, ApplyProxyWithoutMatchChangesNothing) {
    startRun();
    const JProxyDescriptor bare = trackedProxyAt("proxy.test", 8080);
    auto waiting = make("waiting", 60, &bare);
    tracker->addDetector(waiting, 400);
    // A different host, and then a different port, both fail to match, so rank and due time stay
    // as added.
    EXPECT_FALSE(
        tracker->applyProxy(trackedProxyAt("other.test", 8080), trackedRankOf(100), JDetectionFlags()));
    EXPECT_FALSE(
        tracker->applyProxy(trackedProxyAt("proxy.test", 3128), trackedRankOf(100), JDetectionFlags()));
    EXPECT_EQ(waiting->getSpec()->rank.getValue(), 60u);
    EXPECT_TRUE(started.empty());
    rig.run(400);
    EXPECT_EQ(started, (std::vector<std::string>{"waiting"}));
}

TEST_F(JDetectorTrackerTest, CollectCandidatesHandsOverOnlySuccessesHighestRankFirst) {
    auto low = make("low", 100);
    auto high = make("high", 200);
    auto failed = make("failed", 300);
    auto running = make("running", 250);
    for (const auto& detector : {low, high, failed, running}) {
        tracker->addDetector(detector, 0);
    }
    tracker->addDetector(make("deferred", 400), 500);
    startRun();
    // running stays running, so only low and high are collected, with high (200) first although it
    // was added later.
    low->succeed();
    high->succeed();
    failed->fail();
    JSpecCollector collector;
    tracker->collectCandidates(&collector);
    ASSERT_EQ(collector.getEntries().size(), 2u);
    EXPECT_EQ(collector.getEntries()[0].getSpec(), high->getSpec());
    EXPECT_EQ(collector.getEntries()[0].getExtra(), high->getExtra());
    EXPECT_EQ(collector.getEntries()[1].getSpec(), low->getSpec());
    // The wake-up is withdrawn: the deferred detector never starts.
    rig.run(600);
    EXPECT_EQ(started.size(), 4u);
}

TEST_F(JDetectorTrackerTest, AWakeUpAfterTheTrackerIsGoneDoesNothing) {
    startRun();
    tracker->addDetector(make("deferred", 200), 50);
    // Both owners drop the tracker, leaving the scheduled task's weak pointer as the only
    // reference.
    slots->tracker.reset();
    tracker.reset();
    // The wake-up at 50 ms fires, finds no tracker and starts nothing.
    rig.run(60);
    EXPECT_TRUE(started.empty());
}

}  // namespace
}  // namespace sockets::jinet
