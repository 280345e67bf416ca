/*
 * Drives the WebSocket connector stage through a real plan: a direct stage connects to a scripted
 * HTTP peer on loopback, then the stage sends its upgrade request and checks the answer. A
 * substituted random source fixes the nonce, so the expected accept value and the exact request
 * head are known in advance. The fake clock lets the time-out tests step time to the millisecond,
 * and the watching scheduler lets each test check that nothing is left waiting. Each call of start
 * replaces the listener, stage and plan, so the table test builds a fresh exchange for every row.
 */
#include "sockets/jinet/connect/JWebSocketConnectorStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/connect/JWebSocketHandshake.h"
#include "sockets/jinet/connect/testing/JDirectPlan.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jinet/connect/testing/JWebSocketConnectorStageTestPeer.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JTimeoutHelperTestPeer.h"

namespace sockets::jinet {
namespace {

using peers::PeerAction;
using peers::ScriptedHttpPeer;
using testing::JPlanRunner;

// The sample handshake of RFC 6455: the nonce, its key and the accept value the server owes.
constexpr char kSampleNonce[] = "the sample nonce";
constexpr char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr char kSampleAccept[] = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// A random source that hands out the sample nonce, so that the server's answer is known in advance.
class SampleNonceSource : public kelcrypto::IRng {
public:
    // The nonce text is 16 characters long, so copying 16 bytes takes it without its terminator;
    // the expectation checks that the stage asks for exactly that many.
    QDResult generate(size_t numBytes, QDMemWriter& output) override {
        EXPECT_EQ(numBytes, 16u);
        return output.writeBytes(reinterpret_cast<const uint8_t*>(kSampleNonce), numBytes);
    }
    // Every other way of drawing randomness returns eNotImplemented, so a stage that used one
    // would fail rather than get an unknown nonce.
    QDResult generate(size_t /*numBytes*/, std::shared_ptr<kelcrypto::IBigInt>& /*out*/) override {
        return QDError::eNotImplemented;
    }
    QDResult generateUInt8(uint8_t& /*value*/) override { return QDError::eNotImplemented; }
    QDResult generateUInt16(uint16_t& /*value*/) override { return QDError::eNotImplemented; }
    QDResult generateUInt32(uint32_t& /*value*/) override { return QDError::eNotImplemented; }
    QDResult generateUInt64(uint64_t& /*value*/) override { return QDError::eNotImplemented; }
};

// Notes the headers of every response it is told.
class RecordingHandshakeListener : public IWebSocketHandshakeAdvisoryListener {
public:
    // Copies each header list, so the table test can count one entry for every response head that
    // arrived.
    void handleHandshakeResponse(const jhttp::JHttpHeaderList& headers) override { told.push_back(headers); }

    std::vector<jhttp::JHttpHeaderList> told;
};

// Builds a response head from a status line, one CRLF-ended line per header and a blank line; for
// example, response("200 OK", {"A: b"}) gives "HTTP/1.1 200 OK\r\nA: b\r\n\r\n".
std::string response(const std::string& status, const std::vector<std::string>& headers) {
    std::string head = "HTTP/1.1 " + status + "\r\n";
    for (const std::string& header : headers) {
        head += header + "\r\n";
    }
    return head + "\r\n";
}

// These headers pass every check when "chat" is asked for; the subprotocol line lets rows that ask
// for another protocol, or none, reach that check.
const std::vector<std::string> kGoodHeaders = {"Upgrade: websocket", "Connection: Upgrade",
                                               std::string("Sec-WebSocket-Accept: ") + kSampleAccept,
                                               "Sec-WebSocket-Protocol: chat"};

// A plan of a direct stage to the scripted server and the handshake stage with the sample key, on
// a scheduler whose clock moves only when the test moves it.
class JWebSocketConnectorStageTest : public ::testing::Test {
protected:
    // The plan's overall time-out on the fake clock, well beyond the handshake's own.
    static constexpr uint32_t kTimeoutMs = 120000;

    // Gets the crypto library manager's instance before any test runs, ahead of the digest the
    // stage and the first test compute.
    void SetUp() override { (void)kelcrypto::openssl::LibraryMgr::getInstance(); }

    // The random source and the clock are swapped in before the plan starts, because the request
    // and its timers come only after the plan runs; the extra X-Extra field shows up in the
    // request head the table test expects.
    void start(const ScriptedHttpPeer& peer, const char* protocol) {
        listener_ = std::make_shared<RecordingHandshakeListener>();
        const jhttp::JHttpHeaderList extra = {{QDString("X-Extra"), QDString("1")}};
        ASSERT_EQ(JWebSocketConnectorStage::create(QDString("server.example.com"), QDString("/chat"),
                                                   QDString(protocol), extra, true, false, listener_, stage_)
                      .getCode(),
                  2000u);
        JWebSocketConnectorStageTestPeer::setRandomSource(*stage_, std::make_shared<SampleNonceSource>());
        // The exchange measures what is left of its time on the clock its timers run on.
        jscheduler::JTimeoutHelperTestPeer::setClock(JWebSocketConnectorStageTestPeer::coordinator(*stage_),
                                                     clock_);
        // The direct stage to the peer's address and port runs first, and this stage runs after it
        // on the same socket.
        plan_ = std::make_unique<testing::JDirectPlan>(peer.address(), peer.port(),
                                                       std::vector<JConnectorStageBasePtr>{stage_});
        // The plan's own time-out is far beyond the handshake's, so in the time-out test the
        // handshake's timer fires first.
        plan_->start(scheduler_, kTimeoutMs);
    }

    JPlanRunner& runner() { return plan_->runner(); }

    // clock_ is declared before scheduler_ so that it already exists when scheduler_ is built from
    // it; the same clock is also handed to the stage's coordinator.
    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock_ =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    testing::JWatchingScheduler scheduler_{clock_};
    std::shared_ptr<RecordingHandshakeListener> listener_;
    std::shared_ptr<JWebSocketConnectorStage> stage_;
    std::unique_ptr<testing::JDirectPlan> plan_;
};

TEST_F(JWebSocketConnectorStageTest, TheSampleKeyGivesTheSampleAcceptValue) {
    QDString accept;
    ASSERT_EQ(makeWebSocketAccept(QDString(kSampleKey), accept).getCode(), 2000u);
    EXPECT_STREQ(accept.c_str(), kSampleAccept);
}

TEST_F(JWebSocketConnectorStageTest, ResponsesTable) {
    std::string lowerAccept = std::string("Sec-WebSocket-Accept: ") + kSampleAccept;
    // Lowering the whole line changes the header name as well as the value; the row still fails
    // with "invalid", not "no", so the header is found whatever its letter case, and only the
    // value is compared strictly.
    std::transform(lowerAccept.begin(), lowerAccept.end(), lowerAccept.begin(), ::tolower);
    const struct {
        const char* name;
        const char* protocol;  // asked for
        std::string answer;    // empty: the server closes without answering
        QDResultCode code;     // 0: completed
        const char* message;   // in the failure's text
    } cases[] = {
        {"upgrade", "chat", response("101 Switching Protocols", kGoodHeaders), 0, ""},
        {"Connection keep-alive, Upgrade", "chat",
         response("101 Switching Protocols", {"Upgrade: websocket", "Connection: keep-alive, Upgrade",
                                              std::string("Sec-WebSocket-Accept: ") + kSampleAccept}),
         0, ""},
        {"Upgrade Websocket", "chat",
         response("101 Switching Protocols", {"Upgrade: Websocket", "Connection: Upgrade",
                                              std::string("Sec-WebSocket-Accept: ") + kSampleAccept}),
         0, ""},
        {"subprotocol with blanks around it", "chat",
         response("101 Switching Protocols",
                  {"Upgrade: websocket", "Connection: Upgrade",
                   std::string("Sec-WebSocket-Accept: ") + kSampleAccept, "Sec-WebSocket-Protocol: \t chat"}),
         0, ""},
        {"no protocol asked for, another answered", "", response("101 Switching Protocols", kGoodHeaders), 0,
         ""},
        {"accept in other letter case", "chat",
         response("101 Switching Protocols", {"Upgrade: websocket", "Connection: Upgrade", lowerAccept}),
         2025, "Received invalid response nonce during WebSocket handshake"},
        {"no accept", "chat",
         response("101 Switching Protocols", {"Upgrade: websocket", "Connection: Upgrade"}), 2025,
         "Received no response nonce during WebSocket handshake"},
        {"another subprotocol", "superchat", response("101 Switching Protocols", kGoodHeaders), 2025,
         "Received unexpected WebSocket protocol response during WebSocket handshake"},
        {"Connection close", "chat",
         response("101 Switching Protocols", {"Upgrade: websocket", "Connection: close",
                                              std::string("Sec-WebSocket-Accept: ") + kSampleAccept}),
         2025, "Response does not have Connection header with Upgrade option during WebSocket handshake"},
        {"no Upgrade", "chat",
         response("101 Switching Protocols",
                  {"Connection: Upgrade", std::string("Sec-WebSocket-Accept: ") + kSampleAccept}),
         2025,
         "Response does not provide an Upgrade header to WebSocket protocol during WebSocket handshake"},
        {"status 200", "chat", response("200 OK", kGoodHeaders), 2025,
         "Received status code 200 during WebSocket handshake"},
        {"closed without an answer", "chat", "", 4002, "Failed WebSocket handshake, code="},
    };
    // Each row gets its own peer and plan; only the scheduler and clock carry over from one row to
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<peers::PeerScript> scripts;
        // An empty answer makes the peer read the request and then close without writing anything.
        if (c.answer.empty()) {
            scripts.push_back({PeerAction::awaitRequest(), PeerAction::close()});
        } else {
            scripts.push_back(peers::respondWith(c.answer));
        }
        ScriptedHttpPeer peer(scripts);
        ASSERT_NE(peer.port(), 0);
        start(peer, c.protocol);
        ASSERT_TRUE(plan_->runUntilEnded(scheduler_));
        EXPECT_EQ(runner().outcome(), c.code == 0 ? JPlanRunner::eCompleted : JPlanRunner::eFailed);
        // For completed rows the failure's code is expected to be 0.
        EXPECT_EQ(runner().failure().getCode(), c.code) << runner().failure().getText();
        // An empty message is found at position 0 of any text, so the rows that complete pass this
        // check.
        EXPECT_NE(std::string(runner().failure().getText()).find(c.message), std::string::npos)
            << runner().failure().getText();
        // Every response's headers reach the listener before the checks.
        EXPECT_EQ(listener_->told.size(), c.answer.empty() ? 0u : 1u);
        ASSERT_TRUE(peer.waitDone());
        // The protocol line appears in the request only when a protocol was asked for; with "" the
        // head goes straight from the key to the version.
        const std::string protocolLine =
            *c.protocol == '\0' ? "" : std::string("Sec-WebSocket-Protocol: ") + c.protocol + "\r\n";
        EXPECT_EQ(peer.requestHeads(0),
                  std::vector<std::string>{"GET /chat HTTP/1.1\r\nX-Extra: 1\r\nUpgrade: websocket\r\n"
                                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
                                           protocolLine +
                                           "Sec-WebSocket-Version: 13\r\nHost: server.example.com\r\n"
                                           "Connection: Upgrade\r\n\r\n"});
        // The scheduler is reused across rows, so each ended plan must leave no watch behind.
        EXPECT_TRUE(scheduler_.watches().empty());
    }
}

// The bytes after the head arrive in the same write; reading "hello" from the socket afterwards
// shows that the stage takes nothing past the head's blank line.
TEST_F(JWebSocketConnectorStageTest, AFrameThatCameWithTheResponseReachesTheFilter) {
    ScriptedHttpPeer peer(
        {peers::respondWith(response("101 Switching Protocols", kGoodHeaders) + "\x81\x05hello")});
    start(peer, "chat");
    ASSERT_TRUE(plan_->runUntilEnded(scheduler_));
    ASSERT_EQ(runner().outcome(), JPlanRunner::eCompleted) << runner().failure().getText();
    EXPECT_EQ(plan_->socket()->getFlags(), 0x41u);
    uint8_t buffer[16];
    uint64_t got = 0;
    ASSERT_EQ(plan_->socket()->read(buffer, sizeof(buffer), &got).getCode(), 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), "hello");
}

TEST_F(JWebSocketConnectorStageTest, AServerThatNeverAnswersFailsAfter30SecondsWithinALongerPlan) {
    ScriptedHttpPeer peer({{PeerAction::awaitRequest()}});
    start(peer, "chat");
    // Runs passes until the peer has the request, or until the patience runs out, so the handshake
    // timer has been set before the clock moves.
    for (int pass = 0; pass < JPlanRunner::kPatiencePasses && peer.requestHeads(0).empty(); ++pass) {
        scheduler_.runOnce(JPlanRunner::kPassMs);
    }
    ASSERT_EQ(peer.requestHeads(0).size(), 1u);
    // One millisecond short of the handshake time-out, running what fell due must not yet report
    // to the runner.
    clock_->advance(JWebSocketConnectorStage::kHandshakeTimeoutMs - 1);
    scheduler_.runOnce(0);
    EXPECT_EQ(runner().calls(), 0) << runner().failure().getText();
    // The final millisecond brings the total to kHandshakeTimeoutMs, and the next run fails the
    // plan.
    clock_->advance(1);
    scheduler_.runOnce(0);
    ASSERT_EQ(runner().outcome(), JPlanRunner::eFailed);
    EXPECT_EQ(runner().failure().getCode(), 2024u);
    EXPECT_NE(std::string(runner().failure().getText()).find("Timed out during WebSocket handshake"),
              std::string::npos);
    // No head ever arrived, so the listener was never told.
    EXPECT_TRUE(listener_->told.empty());
}

TEST_F(JWebSocketConnectorStageTest, ACancelEndsTheExchangeSilently) {
    ScriptedHttpPeer peer({{PeerAction::awaitRequest()}});
    start(peer, "chat");
    for (int pass = 0; pass < JPlanRunner::kPatiencePasses && peer.requestHeads(0).empty(); ++pass) {
        scheduler_.runOnce(JPlanRunner::kPassMs);
    }
    ASSERT_EQ(peer.requestHeads(0).size(), 1u);
    // The cancel takes effect at once: the outcome is already cancelled before any further pass.
    runner().director().cancel();
    EXPECT_EQ(runner().outcome(), JPlanRunner::eCancelled);
    // The handshake's own time-out is gone with it.
    clock_->advance(JWebSocketConnectorStage::kHandshakeTimeoutMs);
    scheduler_.runOnce(0);
    EXPECT_EQ(runner().calls(), 1);
    EXPECT_TRUE(scheduler_.watches().empty());
}

}  // namespace
}  // namespace sockets::jinet
