// The linear detectors against real peers on loopback: openssl s_server for TLS, a scripted JEDI
// ping peer, danted as SOCKS 4 proxy, tinyproxy and squid asking for credentials (their 407 still
// makes a candidate), open tinyproxies (one in the way of port 80 as a transparent proxy), a port 80
// that answers CONNECT with 400 (the transparent detectors' direct candidate), and a peer that never
// answers (the ten-second limit, on a fake clock). Each case checks the reported outcome, the
// candidate's type, port and verified flag, and the stages the run logged as passed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/ICandidateCollector.h"
#include "sockets/jinet/detect/JHttpDirectDetector.h"
#include "sockets/jinet/detect/JHttpHttpProxyDetector.h"
#include "sockets/jinet/detect/JHttpsDirectDetector443.h"
#include "sockets/jinet/detect/JHttpsDirectDetectorOther.h"
#include "sockets/jinet/detect/JHttpsHttpProxyDetector.h"
#include "sockets/jinet/detect/JHttpsSocksProxyDetector.h"
#include "sockets/jinet/detect/JHttpsTransparentProxyDetector.h"
#include "sockets/jinet/detect/JJediDirectDetectorOther.h"
#include "sockets/jinet/detect/JJediHttpProxyDetector.h"
#include "sockets/jinet/detect/JJediTransparentProxyDetector.h"
#include "sockets/jinet/detect/testing/JDetectorRecordBuilder.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "tests/integration/ProxyPlan.h"
#include "tests/support/DanteProcess.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/PeerStartup.h"
#include "tests/support/SquidProcess.h"
#include "tests/support/TinyproxyProcess.h"

namespace qdtest {
namespace {

using sockets::jinet::JConnectDetectorBase;
using sockets::jinet::JLinearDetectorBase;
using sockets::jinet::JProxyDescriptor;
using sockets::jinet::testing::makeDetectorRecord;
using sockets::jscheduler::IPV4;

// Loopback addresses in network order.
constexpr IPV4 kLoopback1 = 0x0100007F;
constexpr IPV4 kLoopback2 = 0x0200007F;
constexpr IPV4 kLoopback4 = 0x0400007F;
constexpr IPV4 kLoopback5 = 0x0500007F;

// Records only that a report arrived: success and failure bump the same counter, and run() stops
// polling on the first one, then reads the outcome from the detector's own state.
class CountingCollector : public sockets::jinet::ICandidateCollector {
public:
    void candidateSucceeded(JConnectDetectorBase* /*detector*/) override { ++reports; }
    void candidateFailed(JConnectDetectorBase* /*detector*/) override { ++reports; }
    int reports = 0;
};

class DetectorPeersTest : public ::testing::Test {
public:
    // The capture must be attached before any detector runs, or passedStages() would find no
    // "Detect: " lines.
    void SetUp() override { ASSERT_TRUE(capture_.attach()); }
    void TearDown() override {
        capture_.detach();
        // Clears OpenSSL's thread error queue so errors left by one TLS run cannot show up in the
        // next test.
        ERR_clear_error();
    }

    // Installs a product config whose last constructor argument is the switch; the assertion
    // requires setProductConfig to return code 2000, so a rejected config stops the test before
    // any detector starts.
    void setSwitchB(bool on) {
        ASSERT_EQ(network_.config()
                      .setProductConfig(std::make_shared<sockets::jinet::JInetProductConfig>(
                          1, 1, "Software/Vantor/TestProduct", "", "", false, on))
                      .getCode(),
                  2000u);
    }

    // Wires detector to the test leaves' host name with the literal address ipv4 and starts it on
    // scheduler.
    void begin(JLinearDetectorBase& detector, IPV4 ipv4, sockets::jscheduler::IScheduler& scheduler) {
        // Config, protocol, target and collector are all set before start(), which is the last
        // call and hands the detector the scheduler it will run on.
        detector.setConfig(&network_.config());
        detector.setProtocol(sockets::jinet::eProtocolHttps);
        // The address carries kTlsHost as its name together with the literal ipv4 and an empty
        // IPv6; passing ipv4 as 0 leaves only the name, which HttpsDirectOnPort443ByHostName
        // relies on.
        detector.setTarget(
            std::make_shared<sockets::jinet::JAddress>(network_.config().getAddressResolver(),
                                                       QDString(kTlsHost), ipv4, sockets::jscheduler::IPV6{}),
            nullptr);
        detector.setCollector(&collector_);
        detector.start(&scheduler);
    }

    // Runs detector to its report; "succeeded", "failed", or "running" when it never reported.
    std::string run(JLinearDetectorBase& detector, IPV4 ipv4 = kLoopback1) {
        // Reset per run so one fixture can run several detectors in turn, as
        // expectUnverifiedCandidates does.
        collector_.reports = 0;
        begin(detector, ipv4, network_.scheduler());
        // At most 3000 calls of runOnce(10), ending early on the first report; a detector that
        // never reports falls through to the "running" case below.
        for (int pass = 0; pass < 3000 && collector_.reports == 0; ++pass) {
            network_.scheduler().runOnce(10);
        }
        // More than one report from a single run fails the test, even when the final state is
        // right.
        EXPECT_LE(collector_.reports, 1);
        switch (detector.getState()) {
            case JConnectDetectorBase::eSucceeded:
                return "succeeded";
            case JConnectDetectorBase::eFailed:
                return "failed";
            default:
                return "running";
        }
    }

    // The names of the stages the run logged as passed, in order.
    std::vector<std::string> passedStages() const {
        std::vector<std::string> names;
        for (const std::string& message : capture_.messages()) {
            // rfind at position 0 is a prefix test; only lines that start with "Detect: " and
            // contain " >OK<" count as passed stages.
            if (message.rfind("Detect: ", 0) == 0 && message.find(" >OK<") != std::string::npos) {
                // The name lies between the 8-character "Detect: " prefix and " to ": "Detect: TCP
                // connect to x >OK<" yields "TCP connect"; with no " to ", find returns npos and
                // substr takes the rest of the line.
                names.push_back(message.substr(8, message.find(" to ") - 8));
            }
        }
        return names;
    }

    static JProxyDescriptor proxyAt(uint32_t kind, uint16_t port) {
        return JProxyDescriptor(kind, QDString(), kLoopback1, sockets::jscheduler::IPV6{}, port);
    }

    static bool startTlsServer(OpensslTlsServer& server, const std::string& accept = "127.0.0.1:0") {
        // The server presents the test leaf with the intermediate as its chain and is held to TLS
        // 1.2 by the "-tls1_2" flag.
        return server.start(*TestCertificateSet::instance().leaf,
                            {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2"}, accept);
    }

    // Host names resolve through the script; installed before the network, which takes the
    // resolver it finds.
    sockets::jscheduler::JScriptedResolver resolver_;
    ProxyTestNetwork network_;
    CountingCollector collector_;

private:
    QDLogCapture capture_;
};

// Parameterised on the product switch, so the same TLS peer is probed with it off and on.
class HttpsDirectOtherTest : public DetectorPeersTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HttpsDirectOtherTest, TlsOnAnotherPortFollowsTheProductSwitch) {
    OpensslTlsServer server;
    ASSERT_TRUE(startTlsServer(server)) << server.process().output();
    setSwitchB(GetParam());
    const auto detector =
        std::make_shared<sockets::jinet::JHttpsDirectDetectorOther>(makeDetectorRecord(), false, false);
    detector->setPort(server.port());
    EXPECT_EQ(run(*detector), "succeeded");
    EXPECT_EQ(detector->getSpec()->type, sockets::jinet::eConnectionSsl);
    EXPECT_TRUE(detector->getExtra()->verified);
    EXPECT_EQ(detector->getSpec()->rank.getValue(), 181u);
    // With the switch on the run logs both stages; with it off only "TCP connect" is logged, yet
    // the outcome is still success with a verified candidate.
    EXPECT_EQ(passedStages(), GetParam() ? (std::vector<std::string>{"TCP connect", "SSL"})
                                         : (std::vector<std::string>{"TCP connect"}));
}

INSTANTIATE_TEST_SUITE_P(SwitchB, HttpsDirectOtherTest, ::testing::Bool());

TEST_F(DetectorPeersTest, HttpsDirectOnPort443) {
    // Held for the whole test so no other test binds a fixed port on loopback at the same time; a
    // failure to bind 443 skips rather than fails.
    const qdtest::FixedPortLock fixedPorts;
    OpensslTlsServer server;
    if (!startTlsServer(server, "127.0.0.2:443")) {
        GTEST_SKIP() << "cannot listen on 127.0.0.2:443: " << server.process().output();
    }
    setSwitchB(false);
    const auto detector =
        std::make_shared<sockets::jinet::JHttpsDirectDetector443>(makeDetectorRecord(), false, false);
    EXPECT_EQ(run(*detector, kLoopback2), "succeeded");
    EXPECT_EQ(detector->getSpec()->port, 443u);
    EXPECT_EQ(detector->getSpec()->rank.getValue(), 201u);
    EXPECT_EQ(passedStages(), (std::vector<std::string>{"TCP connect", "SSL"}));
}

TEST_F(DetectorPeersTest, HttpsDirectOnPort443ByHostName) {
    resolver_.answer({{AF_INET, "127.0.0.2"}});
    const qdtest::FixedPortLock fixedPorts;
    OpensslTlsServer server;
    if (!startTlsServer(server, "127.0.0.2:443")) {
        GTEST_SKIP() << "cannot listen on 127.0.0.2:443: " << server.process().output();
    }
    setSwitchB(false);
    const auto detector =
        std::make_shared<sockets::jinet::JHttpsDirectDetector443>(makeDetectorRecord(), true, false);
    // The target is known by its host name only.
    detector->setByName(true);
    // An IPv4 of 0 gives the target no literal address, so success requires the detector to
    // resolve kTlsHost, which lastHost() then confirms.
    EXPECT_EQ(run(*detector, 0), "succeeded");
    EXPECT_EQ(resolver_.lastHost(), kTlsHost);
    EXPECT_EQ(detector->getSpec()->rank.getValue(), 203u);
    EXPECT_EQ(passedStages(), (std::vector<std::string>{"TCP connect", "SSL"}));
}

TEST_F(DetectorPeersTest, JediDirectEndsWithThreePings) {
    using peers::PeerAction;
    const std::string reply = "JEDI response=0 HTTP/1.0\r\n\r\n";
    // Three rounds of waiting for a request ending in a blank line and answering it; the expected
    // stages show one "JEDI PING" per round.
    peers::ScriptedHttpPeer peer({{PeerAction::awaitText("HTTP/1.0\r\n\r\n"), PeerAction::send(reply),
                                   PeerAction::awaitText("HTTP/1.0\r\n\r\n"), PeerAction::send(reply),
                                   PeerAction::awaitText("HTTP/1.0\r\n\r\n"), PeerAction::send(reply)}});
    ASSERT_NE(peer.port(), 0u);
    setSwitchB(false);
    const auto detector =
        std::make_shared<sockets::jinet::JJediDirectDetectorOther>(0, makeDetectorRecord(), false, false);
    detector->setPort(peer.port());
    // peer.address() is converted with htonl because targets take the network-order IPV4, like the
    // kLoopback constants.
    EXPECT_EQ(run(*detector, htonl(peer.address())), "succeeded");
    EXPECT_EQ(detector->getSpec()->type, sockets::jinet::eConnectionDirect);
    EXPECT_EQ(passedStages(),
              (std::vector<std::string>{"TCP connect", "JEDI PING", "JEDI PING", "JEDI PING"}));
}

TEST_F(DetectorPeersTest, HttpDirectIsVerifiedByTheHttpPing) {
    peers::ScriptedHttpPeer peer(
        {peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\nresponse=0&jedi=100")});
    ASSERT_NE(peer.port(), 0u);
    setSwitchB(true);
    const auto detector = std::make_shared<sockets::jinet::JHttpDirectDetector>(makeDetectorRecord());
    detector->setPort(peer.port());
    EXPECT_EQ(run(*detector, htonl(peer.address())), "succeeded");
    EXPECT_EQ(detector->getSpec()->type, sockets::jinet::eConnectionDirect);
    EXPECT_TRUE(detector->getExtra()->verified);
    EXPECT_FALSE(detector->hasExtraWait());
    // A 200 reply leaves status at 0, unlike the 407 runs, where status records the proxy's code.
    EXPECT_EQ(detector->getExtra()->status, 0u);
    EXPECT_EQ(passedStages(), (std::vector<std::string>{"TCP connect", "HTTP PING"}));
}

TEST_F(DetectorPeersTest, HttpsThroughDanteAsSocks) {
    OpensslTlsServer server;
    ASSERT_TRUE(startTlsServer(server)) << server.process().output();
    DanteProcess proxy;
    ASSERT_TRUE(proxy.start()) << proxy.process().output();
    setSwitchB(true);
    const auto detector = std::make_shared<sockets::jinet::JHttpsSocksProxyDetector>(makeDetectorRecord());
    detector->setPort(server.port());
    // The detector reaches the TLS server only through danted; the stages show the SOCKS handshake
    // between the TCP connect and the TLS handshake.
    detector->setProxy(proxyAt(sockets::jinet::eProxySocks, proxy.port()));
    EXPECT_EQ(run(*detector), "succeeded");
    EXPECT_EQ(detector->getSpec()->type, sockets::jinet::eConnectionSocksProxy);
    EXPECT_TRUE(detector->getExtra()->verified);
    EXPECT_EQ(passedStages(), (std::vector<std::string>{"TCP connect", "SOCKS", "SSL"}));
}

// The three proxy detectors that ask an HTTP proxy, each through the proxy at port, which asks for
// credentials: a candidate all the same, unverified, with the proxy's challenge recorded.
void expectUnverifiedCandidates(DetectorPeersTest& test, uint16_t port,
                                const std::vector<QDString>& challenges) {
    const struct {
        const char* name;
        std::shared_ptr<JLinearDetectorBase> detector;
    } cases[] = {
        {"HTTPS", std::make_shared<sockets::jinet::JHttpsHttpProxyDetector>(makeDetectorRecord())},
        {"HTTP", std::make_shared<sockets::jinet::JHttpHttpProxyDetector>(makeDetectorRecord())},
        {"JEDI", std::make_shared<sockets::jinet::JJediHttpProxyDetector>(0, makeDetectorRecord())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Detectors that come with no port of their own are aimed at port 80; one already set is
        // kept.
        if (c.detector->getSpec()->port == 0) {
            c.detector->setPort(80);
        }
        c.detector->setProxy(DetectorPeersTest::proxyAt(sockets::jinet::eProxyHttp, port));
        EXPECT_EQ(test.run(*c.detector), "succeeded");
        EXPECT_EQ(c.detector->getSpec()->type, sockets::jinet::eConnectionHttpProxy);
        EXPECT_FALSE(c.detector->getExtra()->verified);
        // The proxy's 407 is kept in status and the run still succeeds, with the candidate marked
        // unverified.
        EXPECT_EQ(c.detector->getExtra()->status, 407u);
        // The comparison is order-sensitive, so the challenges must be recorded in the order the
        // proxy sent them.
        EXPECT_EQ(c.detector->getExtra()->challenges, challenges);
    }
}

TEST_F(DetectorPeersTest, TinyproxyAskingForCredentialsStillYieldsCandidates) {
    TinyproxyProcess proxy;
    ASSERT_TRUE(proxy.start("user", "secret")) << proxy.process().output();
    setSwitchB(false);
    expectUnverifiedCandidates(*this, proxy.port(), {QDString("Basic realm=\"Tinyproxy\"")});
}

TEST_F(DetectorPeersTest, SquidAskingForCredentialsStillYieldsCandidates) {
    SquidProcess proxy;
    ASSERT_TRUE(proxy.start("user", "secret")) << proxy.process().output();
    setSwitchB(false);
    // Squid offers two schemes here, so each candidate must carry both, Basic first and NTLM
    // second.
    expectUnverifiedCandidates(*this, proxy.port(), {QDString("Basic realm=\"corp\""), QDString("NTLM")});
}

TEST_F(DetectorPeersTest, HttpsThroughAnOpenProxyIsVerified) {
    const qdtest::FixedPortLock fixedPorts;
    OpensslTlsServer server;
    if (!startTlsServer(server, "127.0.0.2:443")) {
        GTEST_SKIP() << "cannot listen on 127.0.0.2:443: " << server.process().output();
    }
    TinyproxyProcess proxy;
    // The proxy's port is picked first and then passed to startOpen, so the detector can be
    // pointed at it before the run.
    const uint16_t proxyPort = freeLoopbackPort();
    ASSERT_TRUE(proxy.startOpen("127.0.0.1", proxyPort)) << proxy.process().output();
    setSwitchB(false);
    const auto detector = std::make_shared<sockets::jinet::JHttpsHttpProxyDetector>(makeDetectorRecord());
    detector->setProxy(proxyAt(sockets::jinet::eProxyHttp, proxyPort));
    EXPECT_EQ(run(*detector, kLoopback2), "succeeded");
    EXPECT_TRUE(detector->getExtra()->verified);
    EXPECT_EQ(detector->getExtra()->status, 0u);
    // The proxy's CONNECT is logged as its own stage between the TCP connect and the TLS
    // handshake.
    EXPECT_EQ(passedStages(), (std::vector<std::string>{"TCP connect", "HTTP proxy", "SSL"}));
}

class TransparentProxyTest : public DetectorPeersTest {
protected:
    // A TLS server on 127.0.0.4:443 and an open proxy on 127.0.0.4:80 in its way; empty, else why
    // either cannot listen there (the test is then skipped).
    std::string startPeers() {
        // The TLS server is started first; if it fails, the proxy is never started and only the
        // first reason is returned.
        if (!startTlsServer(server_, "127.0.0.4:443")) {
            return "cannot listen on 127.0.0.4:443: " + server_.process().output();
        }
        if (!proxy_.startOpen("127.0.0.4", 80)) {
            return "cannot listen on 127.0.0.4:80: " + proxy_.process().output();
        }
        return std::string();
    }

    // Declared first so it outlives server_ and proxy_: both peers are destroyed before the fixed
    // ports are released to other tests.
    const qdtest::FixedPortLock fixedPorts_;  // first made, last let go
    OpensslTlsServer server_;
    TinyproxyProcess proxy_;
};

TEST_F(TransparentProxyTest, HttpsTunnelsThroughTheProxyOnPort80) {
    const std::string unavailable = startPeers();
    // A non-empty string is the reason the peers could not bind their fixed ports, so the test is
    // skipped rather than failed.
    if (!unavailable.empty()) {
        GTEST_SKIP() << unavailable;
    }
    setSwitchB(false);
    const auto https =
        std::make_shared<sockets::jinet::JHttpsTransparentProxyDetector>(makeDetectorRecord(), false, false);
    // Only the address is given; the stages show the connection made through the open proxy on
    // port 80, and the candidate's spec carries port 443.
    EXPECT_EQ(run(*https, kLoopback4), "succeeded");
    EXPECT_EQ(https->getSpec()->type, sockets::jinet::eConnectionTransparentProxy);
    EXPECT_EQ(https->getSpec()->port, 443u);
    EXPECT_TRUE(https->getExtra()->verified);
    // A verified tunnel leaves no extra wait, unlike the 400 case below, which ends with one.
    EXPECT_FALSE(https->hasExtraWait());
    EXPECT_EQ(passedStages(), (std::vector<std::string>{"TCP connect", "TRANSPARENT", "SSL"}));
}

TEST_F(TransparentProxyTest, JediTunnelsThroughTheProxyOnPort80Unverified) {
    const std::string unavailable = startPeers();
    if (!unavailable.empty()) {
        GTEST_SKIP() << unavailable;
    }
    setSwitchB(false);
    const auto jedi = std::make_shared<sockets::jinet::JJediTransparentProxyDetector>(0, makeDetectorRecord(),
                                                                                      false, false);
    EXPECT_EQ(run(*jedi, kLoopback4), "succeeded");
    EXPECT_EQ(jedi->getSpec()->type, sockets::jinet::eConnectionTransparentProxy);
    // Same peers and the same three stages as the HTTPS case, yet this candidate stays unverified.
    EXPECT_FALSE(jedi->getExtra()->verified);
    EXPECT_EQ(passedStages(), (std::vector<std::string>{"TCP connect", "TRANSPARENT", "SSL"}));
}

TEST_F(DetectorPeersTest, APort80AnsweringConnectWith400IsADirectCandidate) {
    const qdtest::FixedPortLock fixedPorts;
    peers::ScriptedHttpPeer peer(
        {peers::respondWith("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")}, 0x7F000005, 80);
    if (peer.port() == 0) {
        GTEST_SKIP() << "cannot listen on 127.0.0.5:80";
    }
    setSwitchB(false);
    const auto detector =
        std::make_shared<sockets::jinet::JHttpsTransparentProxyDetector>(makeDetectorRecord(), false, false);
    EXPECT_EQ(run(*detector, kLoopback5), "succeeded");
    // The 400 reply makes this a direct candidate on port 80, not a transparent proxy, and both
    // the spec and the detector report port 80.
    EXPECT_EQ(detector->getSpec()->type, sockets::jinet::eConnectionDirect);
    EXPECT_EQ(detector->getSpec()->port, 80u);
    EXPECT_EQ(detector->getPort(), 80u);
    EXPECT_FALSE(detector->getExtra()->verified);
    EXPECT_TRUE(detector->hasExtraWait());
    // Only the TCP connect is logged as passed; the candidate is unverified and carries an extra
    // wait.
    EXPECT_EQ(passedStages(), (std::vector<std::string>{"TCP connect"}));
}

TEST_F(DetectorPeersTest, APeerThatNeverAnswersFailsTheRunAfterTenSeconds) {
    // The peer waits for 1 << 20 (1,048,576) bytes that the detector never sends, so it never
    // replies.
    peers::ScriptedHttpPeer peer({{peers::PeerAction::awaitBytes(1 << 20)}});
    ASSERT_NE(peer.port(), 0u);
    setSwitchB(true);
    const auto clock = std::make_shared<sockets::jscheduler::JFakeSchedulerClock>();
    // A private scheduler on a fake clock replaces network_.scheduler(), so the ten seconds pass
    // without real waiting.
    sockets::jscheduler::JScheduler scheduler(clock);
    const auto detector =
        std::make_shared<sockets::jinet::JHttpsDirectDetectorOther>(makeDetectorRecord(), false, false);
    detector->setPort(peer.port());
    begin(*detector, htonl(peer.address()), scheduler);
    // 9999 fake milliseconds are not enough: the detector must still be running, which pins the
    // limit above 9999 ms.
    sockets::jscheduler::runFakeMilliseconds(*clock, scheduler, 9999);
    EXPECT_EQ(detector->getState(), JConnectDetectorBase::eRunning);
    // One more millisecond reaches 10000, and the detector must fail right then and report exactly
    // once.
    sockets::jscheduler::runFakeMilliseconds(*clock, scheduler, 1);
    EXPECT_EQ(detector->getState(), JConnectDetectorBase::eFailed);
    EXPECT_EQ(collector_.reports, 1);
}

}  // namespace
}  // namespace qdtest
