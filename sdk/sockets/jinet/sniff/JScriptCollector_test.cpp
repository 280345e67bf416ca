// The script collector's bookkeeping with scripted processors in a real parallel director: one
// evaluation per address, merged and replayed reports, the largest delta, the run's time-out and the
// cap on proxies per script.
#include "sockets/jinet/sniff/JScriptCollector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/sniff/JScriptProcessorBase.h"
#include "sockets/jscheduler/JParallelDirector.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jinet {
namespace {

using Reports = std::vector<std::string>;

// A processor that names its proxies and completes when the test says so (or at once).
class ScriptedProcessor : public JScriptProcessorBase {
public:
    ScriptedProcessor(std::vector<std::pair<JProxyHostPort, int32_t>> proxies, bool completeAtStart)
        : proxies_(std::move(proxies)), completeAtStart_(completeAtStart) {}

    // Records the start. With completeAtStart, the proxies are reported before start returns, as
    // the replay tests need.
    void start(jscheduler::IScheduler*) override {
        started = true;
        if (completeAtStart_) {
            complete();
        }
    }
    // Only records the call; the time-out test polls this flag.
    void cancel() override { cancelled = true; }
    // Reports each proxy with its delta to the listener, if one is still there. finish then ends
    // the processor, after which the resolver forwards what it gathered.
    void complete() {
        for (const auto& [proxy, delta] : proxies_) {
            if (const auto listener = getListener()) {
                listener->handleScriptProxy(proxy, delta);
            }
        }
        finish();
    }

    bool started = false;
    bool cancelled = false;

private:
    const std::vector<std::pair<JProxyHostPort, int32_t>> proxies_;
    const bool completeAtStart_;
};

class ScriptedCreator : public IScriptProcessorCreator {
public:
    ScriptedCreator(std::vector<std::pair<JProxyHostPort, int32_t>> proxies, bool completeAtStart)
        : proxies_(std::move(proxies)), completeAtStart_(completeAtStart) {}

    // Keeps every processor it made, so tests can count evaluations and drive each one.
    std::shared_ptr<JScriptProcessorBase> createProcessor() override {
        made.push_back(std::make_shared<ScriptedProcessor>(proxies_, completeAtStart_));
        return made.back();
    }

    std::vector<std::shared_ptr<ScriptedProcessor>> made;

private:
    const std::vector<std::pair<JProxyHostPort, int32_t>> proxies_;
    const bool completeAtStart_;
};

// Keeps the run going (as a sniffer not yet ended would) until released.
class Holder : public jscheduler::JParallelTaskBase {
public:
    // Never ends on its own, so the director keeps the run going until the time-out or release.
    void start(jscheduler::IScheduler*) override {}
    void cancel() override {}
    void release() { taskEnded(); }
};

class CollectorRecorder : public IProxyResolver {
public:
    // Writes one line per report: kind, host:port, rank level/count and the first flag word in
    // decimal.
    void addProxy(const JProxyHostPort& proxy, const JSpecRank& rank, const JDetectionFlags& flags) override {
        reports.push_back(std::to_string(proxy.kind) + " " + proxy.host.c_str() + ":" +
                          std::to_string(proxy.port) + " " + std::to_string(rank.level) + "/" +
                          std::to_string(rank.count) + " " + std::to_string(flags.word0));
    }
    Reports reports;
};

class JScriptCollectorTest : public ::testing::Test {
protected:
    // The collector wired to a running director with the creators.
    void begin(std::vector<std::shared_ptr<ScriptedCreator>> creators, uint32_t timeoutMs = 0xFFFFFFFF) {
        // creators_ holds the same creators as IScriptProcessorCreator pointers, the list type the
        // collector takes. It must outlive the collector, which keeps only a pointer to it.
        scripted_ = std::move(creators);
        for (const auto& creator : scripted_) {
            creators_.push_back(creator);
        }
        ASSERT_EQ(jscheduler::JParallelDirector::create(director_).getCode(), 2000u);
        collector_.setCreators(&creators_);
        collector_.setDirector(director_);
        collector_.setResolver(&recorder_);
        collector_.setTargetUrl("https://www.example.com/");
        // The holder is added before start, so the run has an unfinished task while scripts
        // arrive.
        director_->addTask(holder_);
        // The default time-out is the largest 32-bit value; the time-out test passes 50 ms.
        director_->start(&scheduler_, timeoutMs);
    }

    static std::vector<std::pair<JProxyHostPort, int32_t>> one(const char* host, uint16_t port, int32_t delta,
                                                               uint32_t kind = 1) {
        return {{JProxyHostPort(kind, host, port), delta}};
    }

    jscheduler::JScheduler scheduler_;
    jscheduler::JParallelDirectorPtr director_;
    std::shared_ptr<Holder> holder_ = std::make_shared<Holder>();
    std::vector<std::shared_ptr<ScriptedCreator>> scripted_;
    TScriptProcessorCreatorList creators_;
    CollectorRecorder recorder_;
    JScriptCollector collector_;
};

// Both reports arrive before the processor completes, so only one processor is made. The expected
// "80/2 10240" is level 100 less the delta 20, two merged reports, and flags 0x800 | 0x2000.
TEST_F(JScriptCollectorTest, TheSameAddressWhileRunningIsEvaluatedOnceWithTheMergedRank) {
    begin({std::make_shared<ScriptedCreator>(one("p", 8080, -20), false)});
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(80), 0x800);
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(100), 0x2000);
    ASSERT_EQ(scripted_[0]->made.size(), 1u);
    EXPECT_TRUE(scripted_[0]->made[0]->started);
    EXPECT_TRUE(recorder_.reports.empty());
    scripted_[0]->made[0]->complete();
    EXPECT_EQ(recorder_.reports, (Reports{"1 p:8080 80/2 10240"}));
}

// The processor completes inside the first addScript, so the second report is a replay. It gives
// level 100 - 5 = 95 with 0x2000 (8192), then 80 - 5 = 75 with 0x800 (2048).
TEST_F(JScriptCollectorTest, AnAddressReportedAfterItsEvaluationIsReplayedWithTheNewReport) {
    begin({std::make_shared<ScriptedCreator>(one("s", 1080, -5, 2), true)});
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(100), 0x2000);
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(80), 0x800);
    EXPECT_EQ(scripted_[0]->made.size(), 1u);
    EXPECT_EQ(recorder_.reports, (Reports{"2 s:1080 95/1 8192", "2 s:1080 75/1 2048"}));
}

// The map key compares bytes, so a difference in the host's case makes a second evaluation.
TEST_F(JScriptCollectorTest, AddressesDifferingInCaseAreSeparateScripts) {
    begin({std::make_shared<ScriptedCreator>(one("p", 1, 0), true)});
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(100), 1);
    collector_.addScript("http://WPAD/wpad.dat", JSpecRank(100), 1);
    EXPECT_EQ(scripted_[0]->made.size(), 2u);
}

// Two processors name the same host in different case, and they count as one proxy. It is reported
// once, under the first spelling, with the larger delta 0, so the level stays 100.
TEST_F(JScriptCollectorTest, TheLargestDeltaOfAProxyWinsWhateverTheCaseOfItsHost) {
    begin({std::make_shared<ScriptedCreator>(one("Proxy.Example", 8080, -20), true),
           std::make_shared<ScriptedCreator>(one("proxy.example", 8080, 0), true)});
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(100), 0x2000);
    EXPECT_EQ(recorder_.reports, (Reports{"1 Proxy.Example:8080 100/1 8192"}));
}

// The processor never completes. Each runOnce(10) pass lets the scheduler reach the 50 ms
// time-out, after which the director cancels the processor and nothing is forwarded.
TEST_F(JScriptCollectorTest, TheRunsTimeOutMidScriptForwardsNothing) {
    begin({std::make_shared<ScriptedCreator>(one("p", 8080, 0), false)}, 50);
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(100), 0x2000);
    for (int pass = 0; pass < 100 && !scripted_[0]->made[0]->cancelled; ++pass) {
        scheduler_.runOnce(10);
    }
    EXPECT_TRUE(scripted_[0]->made[0]->cancelled);
    EXPECT_TRUE(recorder_.reports.empty());
}

// The script names 1000 proxies, but only the first kMaxProxies reach the resolver, in order, with
// ports 1 through 32.
TEST_F(JScriptCollectorTest, AScriptNamingAThousandProxiesYieldsThirtyTwo) {
    std::vector<std::pair<JProxyHostPort, int32_t>> many;
    for (uint16_t port = 1; port <= 1000; ++port) {
        many.push_back({JProxyHostPort(1, "p", port), 0});
    }
    begin({std::make_shared<ScriptedCreator>(many, true)});
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(100), 0x2000);
    ASSERT_EQ(recorder_.reports.size(), JScriptUrlResolver::kMaxProxies);
    EXPECT_EQ(recorder_.reports.front(), "1 p:1 100/1 8192");
    EXPECT_EQ(recorder_.reports.back(), "1 p:32 100/1 8192");
}

// With no creators the evaluation finishes at once. The second report replays an empty result, so
// nothing is reported.
TEST_F(JScriptCollectorTest, NoProcessorsCompletesAtOnceWithNothing) {
    begin({});
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(100), 0x2000);
    collector_.addScript("http://wpad/wpad.dat", JSpecRank(100), 0x2000);
    EXPECT_TRUE(recorder_.reports.empty());
}

}  // namespace
}  // namespace sockets::jinet
