// The manual phase reading hand-made entries from the settings through the connection-spec store:
// which become candidates, with what, and when the phase completes.
#include "sockets/jinet/detect/JManualDetector.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace sockets::jinet {
namespace {

using Texts = std::vector<std::string>;

// One object is both collector and listener, so a test sees the order of candidates and the number
// of completions together.
class Recorder : public ISpecCollector, public IManualDetectListener {
public:
    // "<type> <protocol> <port> <by name><ipv6> <level>/<count> <flags> <source> <kind> <name>/<ipv4>:<proxy
    // port>"
    void addSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) override {
        EXPECT_FALSE(extra->verified);
        // resolveByName and ipv6 print side by side as two digits, so "11" means both flags were
        // set and "10" only by name.
        specs.push_back(std::to_string(spec->type) + " " + std::to_string(spec->protocol) + " " +
                        std::to_string(spec->port) + " " + std::to_string(spec->resolveByName) +
                        std::to_string(spec->ipv6) + " " + std::to_string(spec->rank.level) + "/" +
                        std::to_string(spec->rank.count) + " " + spec->detectionFlags.toString().c_str() +
                        " " + std::to_string(spec->source) + " " + std::to_string(spec->proxy.kind) + " " +
                        spec->proxy.hostName.c_str() + "/" +
                        jscheduler::JDnsUtil::ipv4ToString(spec->proxy.ipv4).c_str() + ":" +
                        std::to_string(spec->proxy.port));
    }
    // Tests expect exactly one completion, or none once stopped.
    void manualDetectCompleted() override { ++completions; }

    Texts specs;
    int completions = 0;
};

class JManualDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_->setConfig(config_.get());
        // 2000 is the success code that create returns.
        ASSERT_EQ(JManualDetector::create(detector_).getCode(), 2000u);
        detector_->setConfig(config_.get());
        detector_->setSpecStore(store_.get());
        detector_->setListener(&recorder_);
        detector_->setCollector(&recorder_);
        detector_->setProtocol(eProtocolHttps);
        // Unless a test changes it, every look-up answers with this one IPv4 address. A proxy
        // given by name therefore ends up at 10.0.0.5.
        resolver_.answer({{AF_INET, "10.0.0.5"}});
    }

    // A manual item of the HTTPS protocol.
    void item(const char* name, uint32_t method, const char* host, uint32_t flags,
              const char* proxy = nullptr) {
        // The fields are written into the persistent settings, where the store's enumeration finds
        // them once start runs.
        const auto entry = config_->getPersistentContext().openManualItemEntry(name);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->setUInt32("OriginalDetector", eSourceManual).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("Proto", eProtocolHttps).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("Method", method).getCode(), 2000u);
        ASSERT_EQ(entry->setString("Host", host).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("Flags", flags).getCode(), 2000u);
        if (proxy != nullptr) {
            ASSERT_EQ(entry->setString("Proxy", proxy).getCode(), 2000u);
        }
    }

    // Starts the phase and runs the scheduler until it completes; the clock never moves, so the
    // phase's time-out cannot be what ends it.
    void run() {
        detector_->start(&scheduler_, kTimeoutMs);
        // Up to 3000 passes of 10 ms each, stopping as soon as the listener has heard.
        for (int pass = 0; pass < 3000 && recorder_.completions == 0; ++pass) {
            scheduler_.runOnce(10);
        }
        EXPECT_EQ(recorder_.completions, 1);
    }

    static constexpr uint32_t kTimeoutMs = 30000;

    jscheduler::JScriptedResolver resolver_;
    testing::JTempSettings settings_;
    std::shared_ptr<JInetConfig> config_ = testing::JTempSettings::config();
    std::shared_ptr<JConnectionSpecStore> store_ = std::make_shared<JConnectionSpecStore>();
    std::shared_ptr<jscheduler::JFakeSchedulerClock> clock_ =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler_{clock_};
    Recorder recorder_;
    JManualDetectorPtr detector_;
};

// item always writes an HTTPS entry, so after switching the detector to HTTP it has no entries of
// its protocol. No task is added and completion comes without a single scheduler pass.
TEST_F(JManualDetectorTest, WithoutEntriesThePhaseCompletesInsideStart) {
    item("0000", eConnectionDirect, "0.0.0.0:80", 0);
    detector_->setProtocol(eProtocolHttp);
    detector_->start(&scheduler_, kTimeoutMs);
    EXPECT_EQ(recorder_.completions, 1);
    EXPECT_TRUE(recorder_.specs.empty());
}

TEST_F(JManualDetectorTest, DirectAndSslEntriesBecomeCandidatesInEntryOrder) {
    // SSL with both address flags, then Direct with by-name only. No look-up is needed, so
    // everything completes inside start.
    item("0000", eConnectionSsl, "0.0.0.0:443", eAddressByName | eAddressIpv6);
    item("0001", eConnectionDirect, "0.0.0.0:80", eAddressByName);
    detector_->start(&scheduler_, kTimeoutMs);
    EXPECT_EQ(recorder_.completions, 1);
    EXPECT_EQ(recorder_.specs,
              (Texts{"32 3 443 11 300/1 U 1 0 /0.0.0.0:0", "1 3 80 10 300/1 U 1 0 /0.0.0.0:0"}));
}

TEST_F(JManualDetectorTest, AProxyEntryThatResolvesCarriesItsAddresses) {
    item("0000", eConnectionHttpProxy, "0.0.0.0:443", 0, "proxy.example:8080");
    item("0001", eConnectionSocksProxy, "0.0.0.0:443", 0, "10.1.2.3:1080");
    run();
    EXPECT_EQ(recorder_.specs, (Texts{"2 3 443 00 300/1 U 1 1 proxy.example/10.0.0.5:8080",
                                      "4 3 443 00 300/1 U 1 2 /10.1.2.3:1080"}));
}

TEST_F(JManualDetectorTest, AProxyThatDoesNotResolveIsDroppedOnceItsLookUpFails) {
    // Every look-up fails with EAI_NONAME from now on.
    resolver_.fail(EAI_NONAME);
    item("0000", eConnectionHttpProxy, "0.0.0.0:443", 0, "nowhere.example:8080");
    item("0001", eConnectionDirect, "0.0.0.0:80", 0);
    // The clock never moves, so completion here comes from the task ending on the failed look-up,
    // not from the time limit.
    run();
    // Only the HTTP proxy entry needs a look-up, so there is exactly one.
    EXPECT_EQ(resolver_.calls(), 1);
    EXPECT_EQ(recorder_.specs, (Texts{"1 3 80 00 300/1 U 1 0 /0.0.0.0:0"}));
}

TEST_F(JManualDetectorTest, AStoppedDetectorNeverCompletes) {
    // The look-up blocks while the resolver is closed. The loop only runs until the call has been
    // made.
    resolver_.close();
    item("0000", eConnectionHttpProxy, "0.0.0.0:443", 0, "proxy.example:8080");
    detector_->start(&scheduler_, kTimeoutMs);
    for (int pass = 0; pass < 3000 && resolver_.calls() == 0; ++pass) {
        scheduler_.runOnce(10);
    }
    ASSERT_EQ(resolver_.calls(), 1);
    // The director is stopped while the look-up is still pending, before the answer exists.
    detector_->stop();
    resolver_.open();
    ASSERT_TRUE(resolver_.answered().wait());
    // The answer reaches the scheduler as a triggered task, which a pass runs as soon as it is queued.
    for (int pass = 0; pass < 20; ++pass) {
        scheduler_.runOnce(10);
    }
    // Moving past the time limit after the late answer has been run shows that neither the answer
    // nor the limit reaches the listener once stopped.
    clock_->advance(kTimeoutMs);
    scheduler_.runOnce(0);
    EXPECT_EQ(recorder_.completions, 0);
    EXPECT_TRUE(recorder_.specs.empty());
}

TEST_F(JManualDetectorTest, EntriesOfOtherMethodsAreIgnored) {
    // Entries of these types, passed straight to processSpec, are refused before any candidate or
    // task is made.
    for (const uint32_t method : {0u, 16u, 64u}) {
        JPersistSpec entry;
        entry.type = method;
        entry.protocol = eProtocolHttps;
        entry.port = 443;
        detector_->processSpec(entry);
    }
    // A stored entry of an ignored method is refused the same way when the store enumerates it.
    item("0000", 16, "0.0.0.0:443", 0);
    detector_->start(&scheduler_, kTimeoutMs);
    EXPECT_EQ(recorder_.completions, 1);
    EXPECT_TRUE(recorder_.specs.empty());
}

}  // namespace
}  // namespace sockets::jinet
