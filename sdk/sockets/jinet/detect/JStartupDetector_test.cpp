/*
 * Runs JStartupDetector on a test driver thread with scripted sources and a scripted resolver. The
 * tests check which persisted specs become candidates, what a candidate holds and how the proxy
 * host is filled in. They also check that a look-up slower than the time-out ends the run once,
 * with nothing handed over. run builds a fresh detector for each call, starts it on the driver and
 * blocks until the listener signals, so each case sees one complete run.
 */
#include "sockets/jinet/detect/JStartupDetector.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jinet/detect/ISpecCollector.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/jscheduler/testing/JTestDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JScriptedResolver;
using jscheduler::JTestDriver;
using jscheduler::JTestSignal;

// Hands out one persisted connection spec (none when absent) with its letter.
class ScriptedSource : public IStartupDetectSource {
public:
    // present decides what readSpec returns. spec is copied out even when present is false, and
    // the detector must then ignore it.
    ScriptedSource(bool present, JPersistSpec spec, uint32_t flags)
        : present_(present), spec_(spec), flags_(flags) {}
    bool readSpec(JPersistSpec& out) override {
        out = spec_;
        return present_;
    }
    uint32_t getSourceFlags() const override { return flags_; }

private:
    const bool present_;
    const JPersistSpec spec_;
    const uint32_t flags_;
};

// Keeps the candidates and signals the end of the run; both on the driver's thread.
class Outcome : public IStartupDetectListener, public ISpecCollector {
public:
    // Counting completions lets a case catch a second report, not only the first.
    void startupDetectCompleted() override {
        ++completions;
        done.set();
    }
    void addSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) override {
        specs.push_back(spec);
        // Records the extra's verified flag, which a startup candidate should leave false.
        verified.push_back(extra->verified);
    }

    JTestSignal done;
    int completions = 0;
    std::vector<JConnectionSpecPtr> specs;
    std::vector<bool> verified;
};

// Sets only the fields the checks look at. addressFlags 1 means resolveByName, detectionMask 0x20
// becomes detectionFlags.word1, and any proxy kind other than none gets port 3128.
JPersistSpec persisted(uint32_t type, uint16_t port, uint32_t proxyKind, const char* proxyHost) {
    JPersistSpec spec;
    spec.type = type;
    spec.protocol = eProtocolHttps;
    spec.port = port;
    spec.addressFlags = 1;
    spec.proxy.kind = proxyKind;
    spec.proxy.host = proxyHost;
    spec.proxy.port = proxyKind != eProxyNone ? 3128 : 0;
    spec.detectionMask = 0x20;
    spec.source = eSourceCda;
    return spec;
}

bool logged(const QDLogCapture& log, const std::string& text) {
    const std::vector<std::string> messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& message) { return message.find(text) != std::string::npos; });
}

class JStartupDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.attach());
        driver_.start();
    }
    void TearDown() override {
        driver_.stop();
        log_.detach();
    }

    // Runs a detector over source on the driver until it reports.
    std::shared_ptr<Outcome> run(const std::shared_ptr<IStartupDetectSource>& source,
                                 const std::vector<uint32_t>& ports, uint32_t timeoutMs) {
        auto outcome = std::make_shared<Outcome>();
        // Replaces any detector left from an earlier case, and create must report code 2000.
        EXPECT_EQ(JStartupDetector::create(detector_).getCode(), 2000u);
        detector_->setListener(outcome.get());
        detector_->setCollector(outcome.get());
        detector_->setAllowedPorts(ports);
        detector_->setSource(source);
        // start runs on the driver's thread, which is where the detector is meant to be driven.
        driver_.run([&](IScheduler* scheduler) { detector_->start(scheduler, timeoutMs); });
        // Blocks until startupDetectCompleted sets the signal, and a run that never reports fails
        // here.
        EXPECT_TRUE(outcome->done.wait());
        return outcome;
    }

    QDLogCapture log_;
    JScriptedResolver resolver_;
    JTestDriver driver_{"startup-detector"};
    std::shared_ptr<JStartupDetector> detector_;
};

TEST_F(JStartupDetectorTest, ThePersistedSpecBecomesACandidateOnlyWhenItFits) {
    const struct Case {
        const char* name;
        bool present;
        JPersistSpec spec;
        uint32_t flags;
        std::vector<uint32_t> ports;
        const char* logLine;  // expected, when set
        bool candidate;
    } cases[] = {
        {"last good direct",
         true,
         persisted(eConnectionDirect, 443, eProxyNone, ""),
         4,
         {443},
         nullptr,
         true},
        {"manual direct",
         true,
         persisted(eConnectionDirect, 443, eProxyNone, ""),
         256,
         {80, 443},
         nullptr,
         true},
        {"other port",
         true,
         persisted(eConnectionDirect, 443, eProxyNone, ""),
         4,
         {80},
         "Ignoring LastGood settings due to port mismatch",
         false},
        {"no ports",
         true,
         persisted(eConnectionDirect, 443, eProxyNone, ""),
         256,
         {},
         "Ignoring LastGood settings due to port mismatch",
         false},
        {"proxy without host",
         true,
         persisted(eConnectionHttpProxy, 443, eProxyHttp, ""),
         4,
         {443},
         "Ignoring LastGood settings due to missing proxy address",
         false},
        {"nothing persisted", false, JPersistSpec(), 4, {443}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        const auto outcome =
            run(std::make_shared<ScriptedSource>(c.present, c.spec, c.flags), c.ports, 60000);
        // One more driver pass, so that a second report queued after the first would be counted
        // before the check.
        driver_.run([](IScheduler*) {});
        EXPECT_EQ(outcome->completions, 1);
        // No case has a proxy host to look up, so the resolver is never asked.
        EXPECT_EQ(resolver_.calls(), 0);
        if (c.logLine != nullptr) {
            EXPECT_TRUE(logged(log_, c.logLine));
        }
        ASSERT_EQ(outcome->specs.size(), c.candidate ? 1u : 0u);
        if (!c.candidate) {
            continue;
        }
        const JConnectionSpec& spec = *outcome->specs.front();
        EXPECT_EQ(spec.type, eConnectionDirect);
        EXPECT_EQ(spec.protocol, eProtocolHttps);
        EXPECT_EQ(spec.port, 443u);
        // Rank 300 is what the detector gives every startup candidate.
        EXPECT_EQ(spec.rank.level, 300u);
        EXPECT_EQ(spec.rank.count, 1u);
        // word0 carries the source's flags (4 or 256 in these cases) and word1 carries the
        // persisted mask.
        EXPECT_EQ(spec.detectionFlags.word0, c.flags);
        EXPECT_EQ(spec.detectionFlags.word1, 0x20u);
        EXPECT_EQ(spec.source, eSourceCda);
        EXPECT_TRUE(spec.resolveByName);
        EXPECT_FALSE(spec.ipv6);
        EXPECT_FALSE(outcome->verified.front());
    }
}

TEST_F(JStartupDetectorTest, AProxyHostIsLookedUpIntoTheCandidatesAddresses) {
    in6_addr v6{};
    // The expected IPv6 bytes are built from text with inet_pton and copied into the resolver's
    // 16-byte address type.
    ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::1", &v6), 1);
    jscheduler::IPV6 expected6{};
    std::copy(v6.s6_addr, v6.s6_addr + 16, expected6.begin());

    // A numeric proxy host is answered without asking the scripted resolver, and it leaves
    // hostName empty.
    const auto numeric = run(std::make_shared<ScriptedSource>(
                                 true, persisted(eConnectionHttpProxy, 443, eProxyHttp, "10.0.0.9"), 4),
                             {443}, 60000);
    EXPECT_EQ(resolver_.calls(), 0);
    ASSERT_EQ(numeric->specs.size(), 1u);
    EXPECT_EQ(numeric->specs.front()->proxy.hostName.isEmpty(), QDStatus::eYes);
    EXPECT_EQ(numeric->specs.front()->proxy.ipv4, inet_addr("10.0.0.9"));
    EXPECT_EQ(numeric->specs.front()->proxy.port, 3128u);
    EXPECT_EQ(numeric->specs.front()->proxy.kind, eProxyHttp);

    // The scripted answer holds only an IPv6 address, so the candidate's ipv4 stays 0.
    resolver_.answer({{AF_INET6, "2001:db8::1"}});
    const auto named = run(std::make_shared<ScriptedSource>(
                               true, persisted(eConnectionHttpProxy, 443, eProxyHttp, "proxy.test"), 4),
                           {443}, 60000);
    EXPECT_EQ(resolver_.lastHost(), "proxy.test");
    ASSERT_EQ(named->specs.size(), 1u);
    EXPECT_STREQ(named->specs.front()->proxy.hostName.c_str(), "proxy.test");
    EXPECT_EQ(named->specs.front()->proxy.ipv4, 0u);
    EXPECT_EQ(named->specs.front()->proxy.ipv6, expected6);
    EXPECT_TRUE(logged(log_, "Resolving proxy address proxy.test"));

    // A failed look-up still ends the run once, but it hands over no candidate.
    resolver_.fail(EAI_NONAME);
    const auto failed = run(std::make_shared<ScriptedSource>(
                                true, persisted(eConnectionHttpProxy, 443, eProxyHttp, "gone.test"), 4),
                            {443}, 60000);
    EXPECT_EQ(failed->completions, 1);
    EXPECT_TRUE(failed->specs.empty());
}

TEST_F(JStartupDetectorTest, ALookUpOutlastingTheTimeOutEndsTheRunAndItsAnswerIsIgnored) {
    // The answer is scripted but held back by closing the resolver, so the 50 ms time-out fires
    // first.
    resolver_.answer({{AF_INET, "10.0.0.9"}});
    resolver_.close();
    const auto outcome = run(std::make_shared<ScriptedSource>(
                                 true, persisted(eConnectionHttpProxy, 443, eProxyHttp, "slow.test"), 4),
                             {443}, 50);
    // Releasing the answer and running the driver once more shows that the answer is dropped:
    // there is still one completion and no candidate.
    resolver_.open();
    driver_.run([](IScheduler*) {});
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_TRUE(outcome->specs.empty());
}

}  // namespace
}  // namespace sockets::jinet
