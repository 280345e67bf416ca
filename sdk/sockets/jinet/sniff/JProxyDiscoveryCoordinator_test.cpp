// A whole discovery run with scripted sniffers, real look-ups through the scripted name service and
// the real collector: one look-up per distinct proxy, merged reports, names joining addresses, the
// time-out, restarts, and what is saved.
#include "sockets/jinet/sniff/JProxyDiscoveryCoordinator.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/JProxyCollector.h"
#include "sockets/jinet/sniff/JProxySnifferBase.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace sockets::jinet {
namespace {

using Texts = std::vector<std::string>;

// One proxy that a scripted sniffer reports: level becomes the JSpecRank and flag becomes the
// first word of the JDetectionFlags.
struct Report {
    const char* host;
    uint16_t port;
    uint32_t level;
    uint32_t flag;
    uint32_t kind = eProxyHttp;
};

// Reports its proxies to the resolver inside its start, as the real direct sniffers do.
class ScriptedSniffer : public JProxySnifferBase {
public:
    ScriptedSniffer(IProxyResolver* resolver, std::vector<Report> reports)
        : resolver_(resolver), reports_(std::move(reports)) {}

protected:
    // Reports go to the resolver in list order during this sniffer's run.
    void handleSniff(jscheduler::IScheduler*) override {
        for (const Report& report : reports_) {
            resolver_->addProxy(JProxyHostPort(report.kind, report.host, report.port),
                                JSpecRank(report.level), JDetectionFlags(report.flag, 0));
        }
    }

private:
    IProxyResolver* const resolver_;
    const std::vector<Report> reports_;
};

class ScriptedSnifferCreator : public IProxySnifferCreator {
public:
    ScriptedSnifferCreator(const char* name, std::vector<Report> reports)
        : name_(name), reports_(std::move(reports)) {}

    const char* getName() const override { return name_; }
    std::shared_ptr<JProxySnifferBase> createSniffer(IProxyResolver* resolver,
                                                     IScriptCollector*) const override {
        // Counts the sniffers made, so a test can see that each start asks every creator again; it
        // is mutable because createSniffer is const.
        ++made;
        return std::make_shared<ScriptedSniffer>(resolver, reports_);
    }

    mutable int made = 0;

private:
    const char* const name_;
    const std::vector<Report> reports_;
};

// A sniffer that keeps running until the run's time-out, like one waiting on a slow source; the
// test reports through its resolver afterwards, as a late source would.
class LingeringSniffer : public JProxySnifferBase {
public:
    // start does nothing, so this sniffer reports nothing and the run it belongs to ends only by
    // its time-out.
    void start(jscheduler::IScheduler*) override {}

protected:
    void handleSniff(jscheduler::IScheduler*) override {}
};

class LingeringSnifferCreator : public IProxySnifferCreator {
public:
    const char* getName() const override { return "lingering"; }
    std::shared_ptr<JProxySnifferBase> createSniffer(IProxyResolver* resolver,
                                                     IScriptCollector*) const override {
        // Kept so the test can report through this run's resolver after the run has ended.
        this->resolver = resolver;
        return std::make_shared<LingeringSniffer>();
    }

    mutable IProxyResolver* resolver = nullptr;
};

// Serves as the collector's listener for proxies and as the coordinator's listener for the end of
// a run.
class Recorder : public IProxyListener, public IProxyDiscoveryListener {
public:
    // "<kind> <name>/<address>:<port> <level>/<count> <word0>"
    void addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                  const JDetectionFlags& flags) override {
        proxies.push_back(std::to_string(proxy.kind) + " " + proxy.hostName.c_str() + "/" +
                          jscheduler::JDnsUtil::ipv4ToString(proxy.ipv4).c_str() + ":" +
                          std::to_string(proxy.port) + " " + std::to_string(rank.level) + "/" +
                          std::to_string(rank.count) + " " + std::to_string(flags.word0));
    }
    void proxyDiscoveryCompleted() override { ++completions; }

    Texts proxies;
    int completions = 0;
};

class JProxyDiscoveryCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(JProxyDiscoveryCoordinator::create(coordinator_).getCode(), 2000u);
        collector_.setConfig(config_.get());
        collector_.setListener(&recorder_);
        coordinator_->setListener(&recorder_);
        coordinator_->setProxyCollector(&collector_);
        coordinator_->setScriptProcessorCreators(&scriptCreators_);
        coordinator_->setSnifferCreators(&creators_);
        resolver_.answer({{AF_INET, "10.0.0.5"}});
    }

    void sniffers(std::vector<std::vector<Report>> reports) {
        // Replaces the creators from earlier calls; all of them share the name "s", which only
        // getDescription would show.
        creators_.clear();
        for (auto& sniffed : reports) {
            creators_.push_back(std::make_shared<ScriptedSnifferCreator>("s", std::move(sniffed)));
        }
    }

    // One run to its end.
    void run() {
        const int before = recorder_.completions;
        coordinator_->start(&scheduler_, kTimeoutMs);
        // Steps the scheduler until the listener's count moves, for at most 3000 passes; the
        // expectation that follows checks that the run ended exactly once.
        for (int pass = 0; pass < 3000 && recorder_.completions == before; ++pass) {
            scheduler_.runOnce(10);
        }
        EXPECT_EQ(recorder_.completions, before + 1);
    }

    // A run whose look-ups the name service holds until its time-out has ended it; then the held
    // answers come in, too late.
    void runIntoTheTimeOut() {
        // With answers held, the name look-up stays open, so only the 1000 ms time-out on the fake
        // clock can end the run.
        resolver_.close();
        coordinator_->start(&scheduler_, 1000);
        // One pass starts the sniffers and their look-ups, and the run must still be open
        // afterwards.
        scheduler_.runOnce(0);
        EXPECT_EQ(recorder_.completions, 0);
        clock_->advance(1000);
        scheduler_.runOnce(0);
        EXPECT_EQ(recorder_.completions, 1);
        // Releasing the held answers after the run has ended lets the callers check that a
        // cancelled look-up reports nothing late.
        resolver_.open();
        resolver_.answered().wait();
        scheduler_.runOnce(0);
    }

    std::string saved(const char* name) {
        QDString value;
        const auto entry = config_->getPersistentContext().openConnectionInfoEntry();
        // Returns an empty string when the entry is missing or the value cannot be read, so an
        // absent setting and an empty one read alike.
        return entry != nullptr && !entry->getString(name, value, "")._isQDResultError() ? value.c_str() : "";
    }

    static constexpr uint32_t kTimeoutMs = 30000;

    // Declared first, so it is destroyed last, after the coordinator.
    jscheduler::JScriptedResolver resolver_;
    testing::JTempSettings settings_;
    std::shared_ptr<JInetConfig> config_ = testing::JTempSettings::config();
    std::shared_ptr<jscheduler::JFakeSchedulerClock> clock_ =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    // The scheduler reads time from clock_, which the time-out tests advance by hand.
    jscheduler::JScheduler scheduler_{clock_};
    TProxySnifferCreatorList creators_;
    TScriptProcessorCreatorList scriptCreators_;
    Recorder recorder_;
    JProxyCollector collector_;
    JProxyDiscoveryCoordinatorPtr coordinator_;
};

// A coordinator never given creators and one given an empty list both describe themselves as
// "(none)". Both also end a run inside start, each adding one completion.
TEST_F(JProxyDiscoveryCoordinatorTest, WithoutSniffersTheRunEndsInsideStart) {
    JProxyDiscoveryCoordinatorPtr bare;
    ASSERT_EQ(JProxyDiscoveryCoordinator::create(bare).getCode(), 2000u);
    bare->setListener(&recorder_);
    EXPECT_EQ(std::string(bare->getDescription().c_str()), "(none)");
    bare->start(&scheduler_, kTimeoutMs);
    EXPECT_EQ(recorder_.completions, 1);

    EXPECT_EQ(std::string(coordinator_->getDescription().c_str()), "(none)");
    coordinator_->start(&scheduler_, kTimeoutMs);
    EXPECT_EQ(recorder_.completions, 2);
}

TEST_F(JProxyDiscoveryCoordinatorTest, TheDescriptionNamesTheCreatorsInOrder) {
    creators_ = {std::make_shared<ScriptedSnifferCreator>("Firefox", std::vector<Report>{}),
                 std::make_shared<ScriptedSnifferCreator>("Registry", std::vector<Report>{})};
    EXPECT_EQ(std::string(coordinator_->getDescription().c_str()), "Firefox;Registry");
}

TEST_F(JProxyDiscoveryCoordinatorTest, OneNameFromTwoSniffersIsLookedUpOnceAndToldOnce) {
    // The first sniffer's name starts a look-up. The second report arrives while that look-up is
    // open, differs only in case and merges into the same holder. The result is level 100 over 2
    // reports with flags 0x4 | 0x400 = 0x404 = 1028, told once when the answer comes.
    sniffers({{{"proxy.example", 8080, 80, 0x4}}, {{"PROXY.example", 8080, 100, 0x400}}});
    run();
    EXPECT_EQ(resolver_.calls(), 1);
    EXPECT_EQ(recorder_.proxies, (Texts{"1 proxy.example/10.0.0.5:8080 100/2 1028"}));
}

TEST_F(JProxyDiscoveryCoordinatorTest, OneNumericHostFromTwoSniffersIsToldTwice) {
    // A literal resolves inside its look-up's start, so the first report is told at once as 80/1
    // 4. The second report reaches a resolved holder and is told again, and the listener hears the
    // merged 100/2 1028.
    sniffers({{{"10.1.2.3", 3128, 80, 0x4}}, {{"10.1.2.3", 3128, 100, 0x400}}});
    run();
    EXPECT_EQ(resolver_.calls(), 0);
    EXPECT_EQ(recorder_.proxies, (Texts{"1 /10.1.2.3:3128 80/1 4", "1 /10.1.2.3:3128 100/2 1028"}));
    collector_.saveProxies();
    EXPECT_EQ(saved("Proxy"), "10.1.2.3:3128");
    EXPECT_EQ(saved("ProxyNotes"), "10.1.2.3:3128,1028");
}

TEST_F(JProxyDiscoveryCoordinatorTest, AnAddressTakesTheNameThatResolvesToIt) {
    sniffers({{{"10.0.0.5", 8080, 80, 0x4}}, {{"proxy.example", 8080, 100, 0x400}}});
    run();
    EXPECT_EQ(recorder_.proxies,
              (Texts{"1 /10.0.0.5:8080 80/1 4", "1 proxy.example/10.0.0.5:8080 100/2 1028"}));
    collector_.saveProxies();
    EXPECT_EQ(saved("Proxy"), "proxy.example:8080");
}

TEST_F(JProxyDiscoveryCoordinatorTest, ANameKnownFirstStaysApartFromItsAddress) {
    // Across two runs the name is told before the literal, and the saved list keeps both as
    // separate entries.
    sniffers({{{"proxy.example", 8080, 80, 0x4}}});
    run();
    sniffers({{{"10.0.0.5", 8080, 100, 0x400}}});
    run();
    EXPECT_EQ(recorder_.proxies,
              (Texts{"1 proxy.example/10.0.0.5:8080 80/1 4", "1 /10.0.0.5:8080 100/1 1024"}));
    collector_.saveProxies();
    EXPECT_EQ(saved("Proxy"), "10.0.0.5:8080;proxy.example:8080");
}

TEST_F(JProxyDiscoveryCoordinatorTest, ANameThatDoesNotResolveIsDroppedAndNotLookedUpAgain) {
    // The failed look-up still marks the holder resolved. The second run's report is therefore
    // merged and told as unresolved without a new look-up, and nothing reaches the listener.
    resolver_.fail(EAI_NONAME);
    sniffers({{{"nowhere.example", 8080, 80, 0x4}}});
    run();
    run();
    EXPECT_EQ(resolver_.calls(), 1);
    EXPECT_TRUE(recorder_.proxies.empty());
    collector_.saveProxies();
    EXPECT_EQ(saved("Proxy"), "");
}

TEST_F(JProxyDiscoveryCoordinatorTest, TheTimeOutCancelsTheLookUpsAndEndsTheRunOnce) {
    // The numeric proxy is told before the time-out; the name's held look-up is cut short, and its
    // late answer reaches no one.
    sniffers({{{"slow.example", 8080, 80, 0x4}}, {{"10.1.2.3", 1080, 80, 0x4, eProxySocks}}});
    runIntoTheTimeOut();
    EXPECT_EQ(recorder_.completions, 1);
    EXPECT_EQ(recorder_.proxies, (Texts{"2 /10.1.2.3:1080 80/1 4"}));
}

TEST_F(JProxyDiscoveryCoordinatorTest, ALookUpTheTimeOutCutShortIsMadeAgainInTheNextRun) {
    // The cut-short holder was never resolved, so the next start drops it. The same report then
    // triggers a second look-up, which answers this time.
    sniffers({{{"slow.example", 8080, 80, 0x4}}});
    runIntoTheTimeOut();
    run();
    EXPECT_EQ(resolver_.calls(), 2);
    EXPECT_EQ(recorder_.proxies, (Texts{"1 slow.example/10.0.0.5:8080 80/1 4"}));
}

TEST_F(JProxyDiscoveryCoordinatorTest, ARestartMakesNewSniffersAndKeepsWhatWasFound) {
    // The second run makes new sniffers but finds both proxies already known: there is no new
    // look-up, and each report is told again with the count now 2.
    sniffers({{{"10.1.2.3", 3128, 80, 0x4}}, {{"proxy.example", 8080, 80, 0x4}}});
    run();
    run();
    EXPECT_EQ(resolver_.calls(), 1);
    for (const auto& creator : creators_) {
        EXPECT_EQ(static_cast<ScriptedSnifferCreator&>(*creator).made, 2);
    }
    EXPECT_EQ(recorder_.proxies, (Texts{"1 /10.1.2.3:3128 80/1 4", "1 proxy.example/10.0.0.5:8080 80/1 4",
                                        "1 /10.1.2.3:3128 80/2 4", "1 proxy.example/10.0.0.5:8080 80/2 4"}));
}

TEST_F(JProxyDiscoveryCoordinatorTest, ARestartDropsWhatAnEndedRunLeftPending) {
    // The lingering sniffer keeps the first run open until its 1000 ms time-out.
    const auto lingering = std::make_shared<LingeringSnifferCreator>();
    creators_ = {lingering};
    coordinator_->start(&scheduler_, 1000);
    clock_->advance(1000);
    scheduler_.runOnce(0);
    ASSERT_EQ(recorder_.completions, 1);
    // After the time-out the look-up only queues.
    lingering->resolver->addProxy(JProxyHostPort(eProxyHttp, "10.9.9.9", 8080), JSpecRank(80),
                                  JDetectionFlags(4, 0));
    // The director is no longer running, so the holder's look-up only waits in its queue.
    EXPECT_TRUE(recorder_.proxies.empty());

    sniffers({{{"10.1.2.3", 3128, 80, 0x4}}});
    run();
    EXPECT_EQ(recorder_.proxies, (Texts{"1 /10.1.2.3:3128 80/1 4"}));
}

}  // namespace
}  // namespace sockets::jinet
