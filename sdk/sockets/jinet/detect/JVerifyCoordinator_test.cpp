/*
 * Tests JVerifyCoordinator and its JSpecVerifier against a network service configuration and the
 * target 127.0.0.1. The walk must stop at the first verified entry, end at once when there are no
 * entries, and stop between entries once its deadline has passed. A single attempt must be capped
 * in time and must be able to verify over a real HTTP connection. VerifyRecorder serves as the
 * listener, the verified listener and, where a verifier reports to it directly, the spec listener,
 * so each test compares an ordered list of events.
 */
#include "sockets/jinet/detect/JVerifyCoordinator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolUdp.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"
#include "sockets/jscheduler/testing/JRefusingPort.h"

namespace sockets::jinet {
namespace {

// Each callback appends one event string, so a test checks both which events came and in what
// order. A failure event carries its code.
class VerifyRecorder : public IVerifyListener, public IVerifySpecListener, public ISpecCollector {
public:
    void verifyCompleted() override { events.push_back("completed"); }
    void specVerified() override { events.push_back("verified"); }
    void specFailed(const QDResult& failure) override {
        events.push_back("failed " + std::to_string(failure.getCode()));
    }
    void specTimedOut() override { events.push_back("timed out"); }
    void addSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& /*extra*/) override {
        added.push_back(spec);
    }

    std::vector<std::string> events;
    std::vector<JConnectionSpecPtr> added;
};

JConnectionSpecPtr specOf(uint32_t type, uint16_t port) {
    auto spec = std::make_shared<JConnectionSpec>();
    spec->type = type;
    spec->protocol = eProtocolHttp;
    spec->port = port;
    if (type == eConnectionHttpProxy) {
        spec->proxy = JProxyDescriptor(eProxyHttp, "", 0x0100007F, {}, 9);
    }
    return spec;
}

JSpecExtraPtr extraOf(bool verified, std::vector<uint32_t> pingTimes) {
    auto extra = std::make_shared<JSpecExtra>();
    extra->verified = verified;
    extra->pingTimes = std::move(pingTimes);
    return extra;
}

// A scheduler run by the test, the configuration of a network service, the target 127.0.0.1.
class JVerifyCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp stops unless installTlsServices returns code 2000, because every test needs
        // config_.
        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
        target_ = std::make_shared<JAddress>(config_->getAddressResolver(), QDString("server.test"),
                                             0x0100007F, jscheduler::IPV6{});
    }

    // A coordinator over entries with compiler, reporting to the recorder, for the target.
    std::shared_ptr<JVerifyCoordinator> makeCoordinator(JSpecCollector& entries, ISpecCompiler& compiler) {
        std::shared_ptr<JVerifyCoordinator> coordinator;
        EXPECT_EQ(JVerifyCoordinator::create(coordinator).getCode(), 2000u);
        // The recorder receives both the verified entry and the end of the walk, while the
        // coordinator itself listens to its verifier.
        coordinator->setCollector(&entries);
        coordinator->setVerifiedListener(&recorder_);
        coordinator->setListener(&recorder_);
        coordinator->setTarget(target_, nullptr);
        coordinator->setConfig(config_.get());
        coordinator->setCompiler(&compiler);
        return coordinator;
    }

    jscheduler::JScheduler scheduler_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
    JAddressPtr target_;
    VerifyRecorder recorder_;
};

// The UDP compiler builds no plan for a proxy connection spec: such an entry fails inside its attempt.
TEST_F(JVerifyCoordinatorTest, TheFirstVerifiedEntryEndsTheWalk) {
    JInetProtocolUdp udp;
    JSpecCollector entries;
    const auto failing = extraOf(false, {5});
    const auto verified = extraOf(true, {6});
    const auto untried = extraOf(false, {7});
    entries.addSpec(specOf(eConnectionHttpProxy, 80), failing);
    entries.addSpec(specOf(eConnectionDirect, 80), verified);
    entries.addSpec(specOf(eConnectionDirect, 80), untried);
    const std::shared_ptr<JVerifyCoordinator> coordinator = makeCoordinator(entries, udp);
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    // No scheduler pass follows, because the whole walk, both attempts included, has ended before
    // start returns.
    coordinator->start(&scheduler_, 45000);
    const std::vector<std::string> lines = log.messages();
    log.detach();

    // Only the walk's end reaches the recorder, because the verifier reports to the coordinator.
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"completed"});
    ASSERT_EQ(recorder_.added.size(), 1u);
    EXPECT_EQ(recorder_.added.front(), entries.getEntries()[1].getSpec());
    // Ping times are cleared for the two entries that were tried and kept for the third, which the
    // walk never reached.
    EXPECT_TRUE(failing->pingTimes.empty());
    EXPECT_TRUE(verified->pingTimes.empty());
    EXPECT_EQ(untried->pingTimes, std::vector<uint32_t>{7});
    // The log line shows that the second entry was taken as already verified.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Already verified: UDP ") != std::string::npos;
    }));
}

TEST_F(JVerifyCoordinatorTest, AnEmptyCollectorCompletesAtOnce) {
    JSpecCollector entries;
    std::shared_ptr<JVerifyCoordinator> coordinator;
    ASSERT_EQ(JVerifyCoordinator::create(coordinator).getCode(), 2000u);
    coordinator->setCollector(&entries);
    coordinator->setVerifiedListener(&recorder_);
    coordinator->setListener(&recorder_);
    // No target, config or compiler is set, because with no entries no attempt is made.
    coordinator->start(&scheduler_, 5000);
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"completed"});
    EXPECT_TRUE(recorder_.added.empty());
}

TEST_F(JVerifyCoordinatorTest, AnAttemptGetsAtMost30000Ms) {
    // The fake clock does not move, so the remaining time read back is exactly the limit that was
    // set.
    const auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler(clock);
    JInetProtocolHttp http;
    const struct {
        uint32_t given;
        uint32_t limit;
    } cases[] = {{45000, 30000}, {5000, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        std::shared_ptr<JSpecVerifier> verifier;
        ASSERT_EQ(JSpecVerifier::create(verifier).getCode(), 2000u);
        verifier->setSpec(specOf(eConnectionDirect, 9), extraOf(false, {}));
        verifier->setTarget(target_, nullptr);
        verifier->setConfig(config_.get());
        verifier->setCompiler(&http);
        verifier->setListener(&recorder_);
        verifier->verify(&scheduler, c.given);
        EXPECT_EQ(verifier->getRemainingTime(), c.limit);
        // Cancelling stops the attempt before the next case starts its own.
        verifier->cancel();
    }
}

// The UDP compiler, moving the clock by a step each time it is asked for a plan: the attempt it
// fails took that long.
class SlowUdpCompiler : public JInetProtocolUdp {
public:
    SlowUdpCompiler(jscheduler::JFakeSchedulerClock& clock, uint64_t stepMs)
        : clock_(clock), stepMs_(stepMs) {}

    // Moves the clock before compiling, so the failure the UDP compiler then returns comes after
    // that much time.
    QDResult compileSpec(const JPlanBuilder& builder) override {
        ++compiled;
        clock_.advance(stepMs_);
        return JInetProtocolUdp::compileSpec(builder);
    }

    int compiled = 0;

private:
    jscheduler::JFakeSchedulerClock& clock_;
    const uint64_t stepMs_;
};

// The first entry fails once the walk's deadline has passed: the rest are never tried, and the
// listener hears the end once, also after the walk's time-out would have come.
TEST_F(JVerifyCoordinatorTest, ADeadlinePassingBetweenEntriesLeavesTheRestUntried) {
    const auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler(clock);
    // Each compile moves the clock 5000 ms, which equals the walk's whole time-out.
    SlowUdpCompiler compiler(*clock, 5000);
    JSpecCollector entries;
    const auto untried = extraOf(false, {7});
    entries.addSpec(specOf(eConnectionHttpProxy, 80), extraOf(false, {}));
    entries.addSpec(specOf(eConnectionDirect, 80), untried);
    entries.addSpec(specOf(eConnectionDirect, 80), extraOf(true, {}));
    const std::shared_ptr<JVerifyCoordinator> coordinator = makeCoordinator(entries, compiler);
    // The first entry fails after 5000 ms have passed, so verifyNext finds the deadline expired
    // and ends the walk without compiling again.
    coordinator->start(&scheduler, 5000);
    // 31000 ms passes both the walk's time-out and the 30000 ms attempt cap, which shows that no
    // late report follows.
    jscheduler::runFakeMilliseconds(*clock, scheduler, 31000);

    EXPECT_EQ(recorder_.events, std::vector<std::string>{"completed"});
    // A single compile means the second and third entries were never tried.
    EXPECT_EQ(compiler.compiled, 1);
    EXPECT_TRUE(recorder_.added.empty());
    EXPECT_EQ(untried->pingTimes, std::vector<uint32_t>{7});
}

// Verify mode ends an HTTP plan with the ping, so a direct connection spec verifies only against a server
// that answers it; a bare listener leaves the attempt waiting until its limit.
TEST_F(JVerifyCoordinatorTest, ADirectHttpSpecVerifiesOverARealConnection) {
    const std::string body = "response=0&jedi=100";
    // The peer waits for one request and answers it with a 200 response carrying the body.
    peers::ScriptedHttpPeer answering(
        {{peers::PeerAction::awaitRequest(),
          peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\n\r\n" + body)}});
    ASSERT_NE(answering.port(), 0);
    // Held bound without a listener for the test's life, so that no program's listener takes it.
    const jscheduler::JRefusingPort refusing;
    ASSERT_NE(refusing.port, 0);
    const struct {
        const char* name;
        jscheduler::IPV4 address;  // network order
        uint16_t port;
        std::string outcome;
        bool verified;
    } cases[] = {
        {"a peer answering the ping", htonl(answering.address()), answering.port(), "verified", true},
        {"a closed port", htonl(INADDR_LOOPBACK), refusing.port, "failed 4002", false},
    };
    JInetProtocolHttp http;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_.events.clear();
        const auto extra = extraOf(false, {});
        std::shared_ptr<JSpecVerifier> verifier;
        ASSERT_EQ(JSpecVerifier::create(verifier).getCode(), 2000u);
        verifier->setSpec(specOf(eConnectionDirect, c.port), extra);
        verifier->setTarget(std::make_shared<JAddress>(config_->getAddressResolver(), QDString("server.test"),
                                                       c.address, jscheduler::IPV6{}),
                            nullptr);
        verifier->setConfig(config_.get());
        verifier->setCompiler(&http);
        // Here the verifier reports straight to the recorder, so its own events are the ones
        // checked.
        verifier->setListener(&recorder_);
        verifier->verify(&scheduler_, 10000);
        // Runs the scheduler at most 3000 times, stopping once any event has been recorded.
        for (int pass = 0; pass < 3000 && recorder_.events.empty(); ++pass) {
            scheduler_.runOnce(10);
        }
        // The closed port fails with code 4002 instead of waiting until the attempt's limit.
        EXPECT_EQ(recorder_.events, std::vector<std::string>{c.outcome});
        EXPECT_EQ(extra->verified, c.verified);
    }
    // The answering peer saw exactly one request, and its request line is the ping GET.
    const std::vector<std::string> heads = answering.requestHeads(0);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /Jedi?request=ping&jedi=100 HTTP/1.1");
}

}  // namespace
}  // namespace sockets::jinet
