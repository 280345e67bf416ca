/*
 * Tests the proxy-authenticating coordinator by driving CONNECT exchanges against scripted proxies
 * on a scheduler that the test's own thread runs. AuthExchange builds the peer, the recording
 * listener and the coordinator, runs one start until the listener is told, and then reads back
 * every request head the peer received, grouped by connection. Table-driven cases check the single
 * report (its outcome, and for failures its code and first line of text) and the start of each
 * "Proxy-Authorization" value sent. Separate tests cover how the session's endings end the run,
 * removal of the field on an empty value, draining the body of a 200, and a deadline that passes
 * while the challenge is arriving.
 */
#include "sockets/jinet/http/JHttpAuthCoordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/testing/JHttpRecordingListener.h"
#include "sockets/jinet/http/testing/JProxyPeerTesting.h"
#include "sockets/jinet/http/testing/JScriptedAuthFactory.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JLoopback.h"
#include "sockets/jscheduler/testing/JTimeoutHelperTestPeer.h"

namespace sockets::jinet {
namespace {

using jhttp::JHttpRecordingListener;
using peers::PeerScript;
using testing::answers;
using testing::kBasicCredentials;
using testing::kNtlmAuthenticate;
using testing::kNtlmNegotiate;
using testing::kTunnelOpen;
using testing::ntlmChallenge;
using testing::proxyChallenge;
using testing::ScriptedAuthFactory;

// The first line of a failure's text, without its location.
std::string firstLine(const std::string& text) {
    // Cuts at whichever comes first, " at " or a newline; when neither occurs both finds give
    // npos, so the whole text is kept. Example: "refused at auth.cpp:4\nmore" becomes "refused".
    return text.substr(0, std::min(text.find(" at "), text.find('\n')));
}

// A CONNECT exchange through the coordinator with a scripted proxy, on a scheduler the test's
// thread runs.
class AuthExchange {
public:
    // create is expected to report 2000; the test goes on even if it does not, so a later null
    // dereference would follow.
    explicit AuthExchange(std::vector<PeerScript> scripts) : peer_(std::move(scripts)) {
        EXPECT_EQ(JHttpAuthCoordinator::create(coordinator_).getCode(), 2000u);
        // The socket manager connects to the scripted peer, so each script in the list answers one
        // connection.
        coordinator_->setSocketManager(testing::peerManager(peer_));
        coordinator_->setListener(&listener_);
        // Every case sends the same CONNECT request line, so only the authorization field differs
        // between requests.
        coordinator_->getRequest().setMethod("CONNECT");
        coordinator_->getRequest().setUri("target.test:443");
    }
    ~AuthExchange() {
        // The stages and the manager withdraw from the scheduler as they go, so they go first.
        coordinator_.reset();
    }

    // Sets the authenticator and the drain switch before start, as the coordinator's calling order
    // needs; a null factory runs a plain exchange.
    void run(const IAuthFactoryPtr& factory, bool discardBodyOnSuccess = false) {
        coordinator_->setAuthFactory(factory);
        coordinator_->setDiscardBodyOnSuccess(discardBodyOnSuccess);
        // A 10000 ms deadline, long enough that no case here ends by timeout.
        coordinator_->start(&scheduler_, 10000);
        jhttp::runUntilTold(scheduler_, listener_);
        // Three more scheduler passes after the report let work queued behind it run before the
        // test inspects the peer.
        for (int pass = 0; pass < 3; ++pass) {
            scheduler_.runOnce(1);
        }
    }

    // The "Proxy-Authorization" value of every request, by connection.
    std::vector<std::vector<std::string>> authorizations() {
        // The peer must have finished its scripts before its recorded heads are read; a failure is
        // recorded but the heads are still read.
        EXPECT_TRUE(peer_.waitDone());
        std::vector<std::vector<std::string>> all;
        // Connections are read from index 0 upward and the first one with no heads ends the list,
        // so a connection that got no request ends the count.
        for (size_t connection = 0;; ++connection) {
            const std::vector<std::string> heads = peer_.requestHeads(connection);
            if (heads.empty()) {
                return all;
            }
            all.emplace_back();
            for (const std::string& head : heads) {
                // Absent fields come back as "-", which is how the case tables write "none".
                all.back().push_back(testing::proxyAuthorizationOf(head));
            }
        }
    }

    JHttpAuthCoordinator& coordinator() { return *coordinator_; }
    JHttpRecordingListener& listener() { return listener_; }
    peers::ScriptedHttpPeer& peer() { return peer_; }

private:
    jscheduler::JScheduler scheduler_;  // first: the others withdraw from it as they go
    peers::ScriptedHttpPeer peer_;
    JHttpRecordingListener listener_;
    JHttpAuthCoordinatorPtr coordinator_;
};

class JHttpAuthCoordinatorTest : public ::testing::Test {
protected:
    // Touches the crypto library's singleton before each test; the returned instance is discarded.
    void SetUp() override { (void)kelcrypto::openssl::LibraryMgr::getInstance(); }
};

// Each case gives one script per connection, the expected outcome, and for failures the code and
// first line of text; authorizations lists per connection the expected beginning of each request's
// value.
TEST_F(JHttpAuthCoordinatorTest, AnswersTheProxyOrFails) {
    enum Scheme { eNone, eBasic, eNtlm };
    // The NTLM challenge line is built once and shared by the cases that need it.
    const std::string ntlm = ntlmChallenge();
    const struct {
        const char* name;
        Scheme scheme;
        std::vector<PeerScript> scripts;
        JHttpRecordingListener::Outcome outcome;
        QDResultCode code;
        std::string message;
        // The beginning of each request's "Proxy-Authorization" value, by connection; "-": none.
        std::vector<std::vector<std::string>> authorizations;
    } cases[] = {
        {"no authenticator, 200",
         eNone,
         {answers({kTunnelOpen})},
         JHttpRecordingListener::eCompleted,
         0,
         "",
         {{"-"}}},
        {"no authenticator, 407",
         eNone,
         {answers({proxyChallenge({"Basic realm=\"corp\""})})},
         JHttpRecordingListener::eFailed,
         4005,
         "No authenticator",
         {{"-"}}},
        {"no authenticator, 401",
         eNone,
         {answers({"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: "
                   "0\r\n\r\n"})},
         JHttpRecordingListener::eFailed,
         4004,
         "HTTP request failed: 401 Unauthorized",
         {{"-"}}},
        {"a server's 401 gets no proxy credentials",
         eBasic,
         {answers({"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: "
                   "0\r\n\r\n"})},
         JHttpRecordingListener::eFailed,
         4004,
         "HTTP request failed: 401 Unauthorized",
         {{kBasicCredentials}}},
        // A refusal is an authentication failure for whoever owns the connection.
        {"Basic picks its line of two and ends at the refusal",
         eBasic,
         {answers({proxyChallenge({ntlm, "Basic realm=\"corp\""})})},
         JHttpRecordingListener::eFailed,
         4005,
         "Invalid user credentials for Basic authentication",
         {{kBasicCredentials}}},
        {"NTLM picks its line of two",
         eNtlm,
         {answers({proxyChallenge({"Basic realm=\"corp\"", ntlm}), kTunnelOpen})},
         JHttpRecordingListener::eCompleted,
         0,
         "",
         {{kNtlmNegotiate, kNtlmAuthenticate}}},
        {"Digest only",
         eNtlm,
         {answers({proxyChallenge({"Digest realm=\"corp\", nonce=\"1\""})})},
         JHttpRecordingListener::eFailed,
         4005,
         "NTLM authentication failed",
         {{kNtlmNegotiate}}},
        {"no challenge at all",
         eNtlm,
         {answers({proxyChallenge({})})},
         JHttpRecordingListener::eFailed,
         4005,
         "NTLM authentication failed",
         {{kNtlmNegotiate}}},
        {"Proxy-Connection CLOSE reconnects",
         eNtlm,
         {answers({proxyChallenge({ntlm}, {"Content-Length: 0", "Proxy-Connection: CLOSE"})}),
          answers({kTunnelOpen})},
         JHttpRecordingListener::eCompleted,
         0,
         "",
         {{kNtlmNegotiate}, {kNtlmAuthenticate}}},
        {"Connection close reconnects",
         eNtlm,
         {answers({proxyChallenge({ntlm}, {"Content-Length: 0", "Connection: close"})}),
          answers({kTunnelOpen})},
         JHttpRecordingListener::eCompleted,
         0,
         "",
         {{kNtlmNegotiate}, {kNtlmAuthenticate}}},
        {"close listed with keep-alive stays",
         eNtlm,
         {answers({proxyChallenge({ntlm}, {"Content-Length: 0", "Proxy-Connection: close, keep-alive"}),
                   kTunnelOpen})},
         JHttpRecordingListener::eCompleted,
         0,
         "",
         {{kNtlmNegotiate, kNtlmAuthenticate}}},
        {"a 120-byte body is drained",
         eNtlm,
         {answers({proxyChallenge({ntlm}, {"Content-Length: 120"}, std::string(120, 'x')), kTunnelOpen})},
         JHttpRecordingListener::eCompleted,
         0,
         "",
         {{kNtlmNegotiate, kNtlmAuthenticate}}},
        {"a chunked body is drained",
         eNtlm,
         {answers(
             {proxyChallenge({ntlm}, {"Transfer-Encoding: chunked"}, "5\r\nhello\r\n3\r\n200\r\n0\r\n\r\n"),
              kTunnelOpen})},
         JHttpRecordingListener::eCompleted,
         0,
         "",
         {{kNtlmNegotiate, kNtlmAuthenticate}}},
        {"a body until the close goes with its connection",
         eNtlm,
         {answers({proxyChallenge({ntlm}, {}, "HTTP/1.1 200 Connection established\r\n\r\n")}),
          answers({kTunnelOpen})},
         JHttpRecordingListener::eCompleted,
         0,
         "",
         {{kNtlmNegotiate}, {kNtlmAuthenticate}}},
    };
    // Each case gets a fresh exchange, so no peer, listener or coordinator state leaks between
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthExchange exchange(c.scripts);
        // eNone passes a null factory, so those cases run without an authenticator.
        exchange.run(c.scheme == eBasic  ? testing::basicAuthenticator()
                     : c.scheme == eNtlm ? testing::ntlmAuthenticator()
                                         : nullptr);

        // Exactly one report is expected, whatever the outcome.
        EXPECT_EQ(exchange.listener().calls(), 1);
        EXPECT_EQ(exchange.listener().outcome(), c.outcome);
        // Code and message are checked only for failures; a completion must carry the 200 status
        // instead.
        if (c.outcome == JHttpRecordingListener::eFailed) {
            EXPECT_EQ(exchange.listener().code(), c.code);
            EXPECT_EQ(firstLine(exchange.listener().text()), c.message);
        } else {
            EXPECT_EQ(exchange.listener().response().getStatusCode(), 200u);
        }
        const std::vector<std::vector<std::string>> sent = exchange.authorizations();
        // ASSERT here returns from the whole test, so a connection-count mismatch also skips the
        // cases after it.
        ASSERT_EQ(sent.size(), c.authorizations.size());
        for (size_t connection = 0; connection < sent.size(); ++connection) {
            ASSERT_EQ(sent[connection].size(), c.authorizations[connection].size())
                << "connection " << connection;
            for (size_t request = 0; request < sent[connection].size(); ++request) {
                // Only the expected prefix is compared: an expected "-" of one character matches
                // an absent field, and kNtlmNegotiate matches a value that begins with it.
                EXPECT_EQ(sent[connection][request].substr(0, c.authorizations[connection][request].size()),
                          c.authorizations[connection][request])
                    << "connection " << connection << ", request " << request;
            }
        }
    }
}

// Every case answers one connection with a single 407 carrying "Scripted x"; the scripted
// factory's status and step list decide how the session behaves.
TEST_F(JHttpAuthCoordinatorTest, EndsAsTheSessionSays) {
    const struct {
        const char* name;
        uint32_t status;                 // the authenticator's
        std::vector<std::string> steps;  // empty: no session
        JHttpRecordingListener::Outcome outcome;
        QDResultCode code;
        std::string message;
        size_t requests;
    } cases[] = {
        {"no session", 407, {}, JHttpRecordingListener::eFailed, 4005, "Authentication aborted", 0},
        {"aborted at start",
         407,
         {"abort"},
         JHttpRecordingListener::eFailed,
         4005,
         "Authentication aborted",
         0},
        {"aborted at the challenge",
         407,
         {"header Scripted 1", "abort"},
         JHttpRecordingListener::eFailed,
         4005,
         "Authentication aborted",
         1},
        {"failed at the challenge",
         407,
         {"header Scripted 1", "fail"},
         JHttpRecordingListener::eFailed,
         4005,
         "refused",
         1},
        {"credentials time-out",
         407,
         {"header Scripted 1", "timeout"},
         JHttpRecordingListener::eCancelled,
         0,
         "",
         1},
        {"an authenticator of 401 meets a 407",
         401,
         {"header Scripted 1"},
         JHttpRecordingListener::eFailed,
         4005,
         "Nested authentication not supported",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthExchange exchange({answers({proxyChallenge({"Scripted x"})})});
        const auto factory = std::make_shared<ScriptedAuthFactory>(c.status, c.steps);
        exchange.run(factory);

        EXPECT_EQ(exchange.listener().calls(), 1);
        EXPECT_EQ(exchange.listener().outcome(), c.outcome);
        if (c.outcome == JHttpRecordingListener::eFailed) {
            EXPECT_EQ(exchange.listener().code(), c.code);
            EXPECT_EQ(firstLine(exchange.listener().text()), c.message);
        }
        // Zero requests means nothing went out on connection 0, as when no session could be made
        // or it aborted at start.
        EXPECT_EQ(exchange.peer().requestHeads(0).size(), c.requests);
        // The challenge check applies only when the authenticator is for 407, a request went out
        // and the run was not cancelled; then the session must have received exactly the one
        // challenge.
        if (c.status == 407 && c.requests != 0 && c.outcome != JHttpRecordingListener::eCancelled) {
            EXPECT_EQ(factory->session->challenges, std::vector<std::string>{"Scripted x"});
        }
    }
}

TEST_F(JHttpAuthCoordinatorTest, AnEmptyValueRemovesTheField) {
    AuthExchange exchange({answers({proxyChallenge({"Scripted x"}), kTunnelOpen})});
    // A stale field is put in before the run; the first header value must replace it, since the
    // first request shows only "Scripted 1".
    exchange.coordinator().getRequest().getHeaders().push_back({"Proxy-Authorization", "Stale 1"});
    exchange.run(
        std::make_shared<ScriptedAuthFactory>(407, std::vector<std::string>{"header Scripted 1", "header "}));

    EXPECT_EQ(exchange.listener().outcome(), JHttpRecordingListener::eCompleted);
    EXPECT_EQ(exchange.authorizations(), (std::vector<std::vector<std::string>>{{"Scripted 1", "-"}}));
}

TEST_F(JHttpAuthCoordinatorTest, DrainsTheBodyOfTheSuccessBeforeReportingIt) {
    const struct {
        const char* name;
        std::string answer;
        bool lengthField;  // the reported head carries "Content-Length: 0"
    } cases[] = {
        {"ten bytes", "HTTP/1.1 200 Connection established\r\nContent-Length: 10\r\n\r\n0123456789", true},
        {"no length", kTunnelOpen, false},
        {"an HTTP/1.0 answer that says close",
         "HTTP/1.0 200 Connection established\r\nConnection: close\r\nContent-Length: 4\r\n\r\nbody", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthExchange exchange({answers({c.answer})});
        // No authenticator, but the drain switch is on, so the 200 is reported only after its body
        // is dropped.
        exchange.run(nullptr, true);
        ASSERT_EQ(exchange.listener().outcome(), JHttpRecordingListener::eCompleted);
        ASSERT_TRUE(exchange.peer().waitDone());

        const jhttp::JHttpResponse& response = exchange.listener().response();
        QDString length;
        // Expected: the ten-byte and HTTP/1.0 answers report "Content-Length" 0; the answer
        // without a length reports no such field.
        EXPECT_EQ(jhttp::JHttpHeaderInterpreter(response.getHeaders()).getHeader("Content-Length", length),
                  c.lengthField);
        if (c.lengthField) {
            EXPECT_STREQ(length.c_str(), "0");
        }
        // The tunnel's first byte is the first the connection holds.
        ASSERT_NE(response.getSocket(), nullptr);
        // The connection stays open even after an answer that says close, because the drain after
        // a 200 keeps it for the tunnel.
        EXPECT_NE(response.getSocket()->getDescriptor(), -1);
        // Nothing of the 200's body is left unread on the socket.
        EXPECT_EQ(response.getSocket()->getBytesAvailable(), 0u);
    }
}

// The deadline passes while the proxy's challenge is on its way: the run is cancelled, and the
// session never sees the challenge.
TEST_F(JHttpAuthCoordinatorTest, ADeadlinePassedAtTheChallengeCancels) {
    // A fake clock lets the test pass the deadline without waiting.
    const auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler(clock);
    jscheduler::JLoopbackPair pair = jscheduler::JLoopback::connect();
    const auto manager = std::make_shared<jscheduler::JSocketSimpleManager>();
    manager->setSocket(pair.client);
    JHttpRecordingListener listener;
    JHttpAuthCoordinatorPtr coordinator;
    ASSERT_EQ(JHttpAuthCoordinator::create(coordinator).getCode(), 2000u);
    // The coordinator's deadline is measured on the fake clock.
    jscheduler::JTimeoutHelperTestPeer::setClock(*coordinator, clock);
    coordinator->setSocketManager(manager);
    coordinator->setListener(&listener);
    coordinator->getRequest().setMethod("CONNECT");
    coordinator->getRequest().setUri("target.test:443");
    const auto factory =
        std::make_shared<ScriptedAuthFactory>(407, std::vector<std::string>{"header Scripted 1"});
    coordinator->setAuthFactory(factory);

    coordinator->start(&scheduler, 1000);
    std::string request;
    // Runs the scheduler and reads the server end until a blank line ends the request head, giving
    // up after 2000 passes.
    for (int pass = 0; pass < 2000 && request.find("\r\n\r\n") == std::string::npos; ++pass) {
        scheduler.runOnce(1);
        uint8_t buffer[4096];
        uint64_t got = 0;
        static_cast<void>(pair.server->read(buffer, sizeof buffer, &got));
        request.append(reinterpret_cast<const char*>(buffer), got);
    }
    ASSERT_NE(request.find("\r\n\r\n"), std::string::npos);
    // Advances by exactly the 1000 ms timeout before the challenge is written, so the deadline has
    // passed when the answer arrives.
    clock->advance(1000);
    jscheduler::JLoopback::writeAll(*pair.server, proxyChallenge({"Scripted x"}));
    // Waits until the challenge is readable on the client side, so the next passes see both the
    // answer and the passed deadline.
    jscheduler::JLoopback::waitForBytes(*pair.client, 1);
    jhttp::runUntilTold(scheduler, listener);
    scheduler.runOnce(1);

    EXPECT_EQ(listener.calls(), 1);
    EXPECT_EQ(listener.outcome(), JHttpRecordingListener::eCancelled);
    // The session never received the challenge, and the factory recorded at least one cancel.
    EXPECT_TRUE(factory->session->challenges.empty());
    EXPECT_GE(factory->cancels, 1);
    // Releases the coordinator while the scheduler and the socket manager still exist.
    coordinator.reset();
}

}  // namespace
}  // namespace sockets::jinet
