// The connect director on loopback: plans the protocol objects build for a connection spec, run against
// scripted peers, with the listener's reports, the observation record and the log line.
#include "sockets/jinet/connect/JConnectDirector.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jinet/protocol/JInetProtocolJedi.h"
#include "sockets/jinet/protocol/JInetProtocolUdp.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/linksec/testing/ConnectionTesting.h"

namespace sockets::jinet {
namespace {

using Peer = peers::ScriptedHttpPeer;

// The index the tests give their attempts.
constexpr uint32_t kIndex = 7;
// A plan's overall time-out when it is not what the test is about.
constexpr uint32_t kTimeoutMs = 10000;

// The configuration's TCP creator, counting the sockets it makes.
class CountingCreator : public jscheduler::IJSocketCreator {
public:
    // Wraps the configuration's TCP creator so a test can tell whether a plan got as far as making
    // a socket: made stays 0 when connect refuses the plan before it runs.
    explicit CountingCreator(std::shared_ptr<jscheduler::IJSocketCreator> creator)
        : creator_(std::move(creator)) {}

    // Counts before handing on, so a creation that fails still shows up as an attempt.
    jscheduler::JSocketPtr createSocket(int family) override {
        ++made;
        return creator_->createSocket(family);
    }

    int made = 0;

private:
    const std::shared_ptr<jscheduler::IJSocketCreator> creator_;
};

// Turns each listener report into one text line, so a test compares the whole sequence at once and
// sees at a glance that exactly one report ended the connect.
class DirectorRecorder : public IConnectorListener {
public:
    // Keeps the handed-out socket so the test can write on it and close it later.
    void handleConnected(uint32_t index, const jscheduler::JSocketPtr& connected) override {
        events.push_back("connected " + std::to_string(index));
        socket = connected;
    }
    // Only the text before the first " at " is kept, so the expected strings carry the code and
    // message alone.
    void handleConnectFailed(uint32_t index, const QDResult& cause) override {
        const std::string text = cause.getText();
        events.push_back("failed " + std::to_string(index) + " " + std::to_string(cause.getCode()) + " " +
                         text.substr(0, text.find(" at ")));
    }
    void handleConnectCancelled(uint32_t index) override {
        events.push_back("cancelled " + std::to_string(index));
    }
    void handleConnectTimeout(uint32_t index) override {
        events.push_back("timeout " + std::to_string(index));
    }

    std::vector<std::string> events;
    jscheduler::JSocketPtr socket;
};

class JConnectDirectorTest : public ::testing::Test {
protected:
    // The test root is trusted and the crypto library set up before the TLS services are installed
    // into config_; the director and the counting creator are made only after that.
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
        ASSERT_EQ(JConnectDirector::create(director_).getCode(), 2000u);
        creator_ = std::make_shared<CountingCreator>(config_->createTcpSocketCreator(false));
    }
    // The director goes first, so OpenSSL errors raised while it is torn down are cleared too and
    // do not reach the next test.
    void TearDown() override {
        director_.reset();
        ERR_clear_error();
    }

    // Sets the director up for connection spec to a loopback address (host order; 127.0.0.1 unless
    // given; host name "server.test") through compiler.
    void prepare(ISpecCompiler& compiler, const JConnectionSpecPtr& spec,
                 uint32_t loopbackIpv4 = INADDR_LOOPBACK) {
        // The address is given in host order and turned into network order here; the IPv6 address
        // stays empty, and every attempt carries kIndex.
        director_->init(std::make_shared<JAddress>(config_->getAddressResolver(), QDString("server.test"),
                                                   htonl(loopbackIpv4), jscheduler::IPV6{}),
                        kIndex, nullptr);
        director_->setConfig(config_.get());
        director_->setSpecCompiler(&compiler);
        director_->setListener(&recorder_);
        director_->setSpec(spec, record_);
        director_->setSocketCreator(creator_);
    }
    // Sets only type and port; protocol, address flags, proxy and the rest keep their defaults.
    static JConnectionSpecPtr spec(uint32_t type, uint16_t port) {
        auto made = std::make_shared<JConnectionSpec>();
        made->type = type;
        made->port = port;
        return made;
    }
    // Drives the scheduler until the director reported.
    void runUntilReported() {
        // The loop stops at the first report; the pass bound keeps a plan that never reports from
        // hanging the test.
        for (int pass = 0; pass < 2000 && recorder_.events.empty(); ++pass) {
            scheduler_.runOnce(10);
        }
    }

    jscheduler::JScheduler scheduler_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
    std::shared_ptr<CountingCreator> creator_;
    JConnectDirectorPtr director_;
    // Shared with the director through setSpec, so whatever the director records is visible here.
    JSpecExtraPtr record_ = std::make_shared<JSpecExtra>();
    DirectorRecorder recorder_;
};

// The UDP protocol's compiler builds no HTTP proxy plan, so the failure arrives from inside
// connect, before the scheduler has run, with no socket made and no flags recorded.
TEST_F(JConnectDirectorTest, APlanThatCannotBeBuiltFailsInsideConnectWithoutASocket) {
    JInetProtocolUdp udp;
    prepare(udp, spec(eConnectionHttpProxy, 5000));
    director_->connect(&scheduler_, kTimeoutMs);
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"failed 7 4002 no connection to host"}));
    EXPECT_EQ(creator_->made, 0);
    EXPECT_EQ(record_->socketFlags, 0u);
}

// A bare instance with a fresh configuration has no TLS services, so the SSL plan loses its TLS
// connector and is refused before it starts.
TEST_F(JConnectDirectorTest, APlanThatLostItsTlsNeverRuns) {
    JInetInstance bare;
    // config_ is replaced before prepare, so the director gets the configuration without TLS;
    // creator_ still wraps the old one but is never asked for a socket.
    config_ = std::make_shared<JInetConfig>();
    ASSERT_EQ(bare.installService(config_).getCode(), 2000u);
    JInetProtocolJedi jedi(0);
    prepare(jedi, spec(eConnectionSsl, 443));
    director_->connect(&scheduler_, kTimeoutMs);
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"failed 7 4003 No SSL service installed"}));
    EXPECT_EQ(creator_->made, 0);
    // The stage that was made asked for its path bit before the plan was refused.
    EXPECT_EQ(record_->socketFlags, 0x1u);
}

// The scheduler never runs, so only what connect writes by itself is captured; the second connect,
// after setForSsl(true), adds " for SSL" to the same line.
TEST_F(JConnectDirectorTest, TheCreatingLineNamesTheConnectionTypeAndTheForSslUse) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    JInetProtocolUdp udp;
    prepare(udp, spec(eConnectionSocksProxy, 5000));
    director_->setLogging(true, QDString("attempt 7: "));
    director_->connect(&scheduler_, kTimeoutMs);
    director_->setForSsl(true);
    director_->connect(&scheduler_, kTimeoutMs);
    std::vector<std::string> creating;
    for (const std::string& message : log.messages()) {
        if (message.find("Creating") != std::string::npos) {
            creating.push_back(message);
        }
    }
    log.detach();
    EXPECT_EQ(creating, (std::vector<std::string>{"attempt 7: Creating SOCKS socket",
                                                  "attempt 7: Creating SOCKS socket for SSL"}));
}

// A peer that reads what it is sent and never answers: the TLS stage waits for its hello.
class SilentPeerTest : public JConnectDirectorTest {
protected:
    // Connects an HTTPS plan to the peer and drives the scheduler until the peer has the hello.
    void connectAndWait(uint32_t timeoutMs) {
        // A direct spec to the peer over HTTPS: the plan adds TLS for the port and then waits for
        // a server hello that never comes.
        prepare(https_, spec(eConnectionDirect, peer_.port()), peer_.address());
        director_->connect(&scheduler_, timeoutMs);
        // Stops once the peer has bytes on its first connection or the director has already
        // reported, so the cancel and time-out tests start with a plan stuck in TLS.
        for (int pass = 0; pass < 2000 && peer_.received(0).empty() && recorder_.events.empty(); ++pass) {
            scheduler_.runOnce(10);
        }
    }

    JInetProtocolHttps https_;
    // One scripted connection that reads and never answers.
    Peer peer_{{{peers::PeerAction::awaitRequest()}}};
};

// cancel reports synchronously; the peer's finished read proves the half-made socket was closed,
// and the flags the stages asked for stay in the record.
TEST_F(SilentPeerTest, CancelReportsCancelledWithTheIndexAndClosesTheHalfMadeSocket) {
    connectAndWait(kTimeoutMs);
    ASSERT_TRUE(recorder_.events.empty());
    director_->cancel();
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"cancelled 7"}));
    // The peer's read ends when the socket is closed.
    EXPECT_TRUE(peer_.waitDone());
    // 0x11 here, against 0x1 for the plan refused without TLS, since this plan got further before
    // it ended.
    EXPECT_EQ(record_->socketFlags, 0x11u);
}

// With a 200 ms overall time-out and a peer that never answers, the report is a time-out, not a
// failure.
TEST_F(SilentPeerTest, TheOverallTimeOutReportsATimeOutNotAFailure) {
    connectAndWait(200);
    runUntilReported();
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"timeout 7"}));
    EXPECT_TRUE(peer_.waitDone());
}

// In verify mode the JEDI ping test ends the plan: three pings on one connection, each answered
// with response=0, give three ping times, the verified mark and a connected socket.
TEST_F(JConnectDirectorTest, VerifyModeRecordsThreePingTimesTheFlagsAndTheVerifiedFlag) {
    const std::string pong = "JEDI response=0 HTTP/1.0\r\n\r\n";
    peers::PeerScript script;
    for (int ping = 0; ping < 3; ++ping) {
        script.push_back(peers::PeerAction::awaitRequest());
        script.push_back(peers::PeerAction::send(pong));
    }
    // A single scripted connection: all three pings must reuse the same socket.
    Peer server({script});
    JInetProtocolJedi jedi(0);
    prepare(jedi, spec(eConnectionDirect, server.port()), server.address());
    director_->setMarkVerified(true);
    director_->connect(&scheduler_, kTimeoutMs);
    runUntilReported();
    ASSERT_EQ(recorder_.events, (std::vector<std::string>{"connected 7"}));
    ASSERT_NE(recorder_.socket, nullptr);
    // The handed-out socket carries the same flags the record holds.
    EXPECT_EQ(recorder_.socket->getFlags(), 0x10001u);
    EXPECT_TRUE(record_->verified);
    EXPECT_EQ(record_->pingTimes.size(), 3u);
    EXPECT_EQ(record_->socketFlags, 0x10001u);
    // All three requests are the same ping head.
    EXPECT_EQ(server.requestHeads(0),
              std::vector<std::string>(3, "JEDI request=ping&jedi=100 HTTP/1.0\r\n\r\n"));
}

// Without a record nothing is observed, yet verify mode still connects.
TEST_F(JConnectDirectorTest, WithoutARecordAVerifiedConnectionStillSucceeds) {
    Peer server(
        {{peers::PeerAction::awaitRequest(), peers::PeerAction::send("JEDI response=0 HTTP/1.0\r\n\r\n"),
          peers::PeerAction::awaitRequest(), peers::PeerAction::send("JEDI response=0 HTTP/1.0\r\n\r\n"),
          peers::PeerAction::awaitRequest(), peers::PeerAction::send("JEDI response=0 HTTP/1.0\r\n\r\n")}});
    // Must come before prepare, which hands record_ to setSpec.
    record_.reset();
    JInetProtocolJedi jedi(0);
    prepare(jedi, spec(eConnectionDirect, server.port()), server.address());
    director_->setMarkVerified(true);
    director_->connect(&scheduler_, kTimeoutMs);
    runUntilReported();
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"connected 7"}));
}

// The first scripted connection refuses its ping with response=1 and closes; the second accepts
// all three pings.
TEST_F(JConnectDirectorTest, AFailedStageIsReportedUnchangedAndTheDirectorCanConnectAgain) {
    Peer refusing(
        {{peers::PeerAction::awaitRequest(), peers::PeerAction::send("JEDI response=1 HTTP/1.0\r\n\r\n"),
          peers::PeerAction::close()},
         {peers::PeerAction::awaitRequest(), peers::PeerAction::send("JEDI response=0 HTTP/1.0\r\n\r\n"),
          peers::PeerAction::awaitRequest(), peers::PeerAction::send("JEDI response=0 HTTP/1.0\r\n\r\n"),
          peers::PeerAction::awaitRequest(), peers::PeerAction::send("JEDI response=0 HTTP/1.0\r\n\r\n")}});
    JInetProtocolJedi jedi(0);
    prepare(jedi, spec(eConnectionDirect, refusing.port()), refusing.address());
    director_->setMarkVerified(true);
    director_->connect(&scheduler_, kTimeoutMs);
    runUntilReported();
    ASSERT_EQ(recorder_.events.size(), 1u);
    // A starts-with test: the code and text come from the stage unchanged, so only the prefix is
    // fixed here.
    EXPECT_EQ(recorder_.events[0].rfind("failed 7 ", 0), 0u) << recorder_.events[0];
    // A failed verification leaves the mark unset.
    EXPECT_FALSE(record_->verified);
    recorder_.events.clear();
    // Same director and spec: a fresh plan is built and reaches the peer's second connection.
    director_->connect(&scheduler_, kTimeoutMs);
    runUntilReported();
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"connected 7"}));
    EXPECT_TRUE(record_->verified);
}

// Each scripted connection waits for one request and then closes.
TEST_F(JConnectDirectorTest, ConnectingAgainLeavesTheConnectionHandedOutOpen) {
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    Peer server({{peers::PeerAction::awaitRequest(), peers::PeerAction::close()},
                 {peers::PeerAction::awaitRequest(), peers::PeerAction::close()}});
    JInetProtocolHttp http;
    prepare(http, spec(eConnectionDirect, server.port()), server.address());
    director_->connect(&scheduler_, kTimeoutMs);
    runUntilReported();
    ASSERT_EQ(recorder_.events, (std::vector<std::string>{"connected 7"}));
    const jscheduler::JSocketPtr first = recorder_.socket;
    recorder_.events.clear();
    director_->connect(&scheduler_, kTimeoutMs);
    runUntilReported();
    ASSERT_EQ(recorder_.events, (std::vector<std::string>{"connected 7"}));
    // The second connect hands out a new socket rather than the first one again.
    ASSERT_NE(recorder_.socket, first);

    // The caller owns the first connection now: it still carries a request.
    for (const jscheduler::JSocketPtr& socket : {first, recorder_.socket}) {
        uint64_t written = 0;
        EXPECT_EQ(socket->write(reinterpret_cast<const uint8_t*>(request.data()), request.size(), &written)
                      .getCode(),
                  2000u);
    }
    ASSERT_TRUE(server.waitDone());
    EXPECT_EQ(server.requestHeads(0), std::vector<std::string>{request});
    EXPECT_EQ(server.requestHeads(1), std::vector<std::string>{request});
    // The caller owns handed-out sockets, so the test closes both.
    first->close();
    recorder_.socket->close();
}

}  // namespace
}  // namespace sockets::jinet
