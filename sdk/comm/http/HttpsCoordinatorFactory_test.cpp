/*
 * Runs real exchanges through HttpsCoordinatorFactory against a scripted peer over loopback,
 * stepping a scheduler by hand until the listener hears an end. The tests check the head each
 * coordinator sends under the session policy, and that every request rides the one socket set on
 * the factory. They check when keepLastForReuse makes the next createCoordinator hand back the
 * same coordinator, and that a kept one still sends when bytes are already waiting. They also
 * check how cancel and a short I/O timeout end an exchange.
 */
#include "comm/http/HttpsCoordinatorFactory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace comm::http {
namespace {

using sockets::jscheduler::JSocket;
using sockets::jscheduler::kLoopbackPatienceMs;

// Hears one exchange as a request host would, pulling the body as it arrives.
class Outcome : public sockets::jhttp::IHttpCoordListener, public sockets::jhttp::IHttpBodyListener {
public:
    // Each end writes a text of its own, so tests tell completed, failed with its code, and timed
    // out apart; handleHttpCancelled is the one that records the timeout.
    void handleHttpCompleted() override { ended = "completed"; }
    void handleHttpFailed(const QDResult& result) override {
        ended = "failed " + std::to_string(result.getCode());
    }
    void handleHttpCancelled() override { ended = "timed out"; }
    void handleResponseHeaders(const sockets::jhttp::JHttpResponse& response,
                               sockets::jhttp::IHttpBodyReader* reader) override {
        // Keeps the reader for handleBodyDataAvailable, which pulls the body through it.
        status = response.getStatusCode();
        reader_ = reader;
    }
    void handleBodyDataAvailable() override {
        // Reads in pieces of up to 64 bytes until a read fails or comes back short. got starts at
        // the buffer size so that the loop runs at least once.
        uint8_t buffer[64];
        uint64_t got = sizeof(buffer);
        while (got == sizeof(buffer) && !reader_->readBody(buffer, sizeof(buffer), &got)._isQDResultError()) {
            body.append(reinterpret_cast<const char*>(buffer), got);
        }
    }

    std::string ended;  // empty until the coordinator reports
    uint32_t status = 0;
    std::string body;

private:
    sockets::jhttp::IHttpBodyReader* reader_ = nullptr;  // the body stage's, valid while it lives
};

// Connects a new IPv4 socket to the peer within the loopback patience, then sets its I/O timeout
// option to JSocket::kNoWait before handing it over.
sockets::jscheduler::JSocketPtr connectedTo(const peers::ScriptedHttpPeer& peer) {
    auto socket = std::make_shared<JSocket>();
    EXPECT_EQ(socket->createIPv4(true).getCode(), 2000u);
    EXPECT_EQ(socket
                  ->connect(sockets::jscheduler::JSocketAddress(htonl(peer.address()), peer.port()),
                            kLoopbackPatienceMs)
                  .getCode(),
              2000u);
    socket->setOption(JSocket::eIoTimeout, static_cast<int>(JSocket::kNoWait));
    return socket;
}

// A factory on one socket to a peer that answers each of requests GETs with a 200 "ok".
struct FactoryOnAnsweringPeer {
    // Builds requests pairs of await and send; it is passed as the peer's only script, so the one
    // connection answers exactly that many GETs.
    static peers::PeerScript answering(size_t requests) {
        peers::PeerScript script;
        for (size_t i = 0; i < requests; ++i) {
            script.push_back(peers::PeerAction::awaitRequest());
            script.push_back(peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
        }
        return script;
    }
    explicit FactoryOnAnsweringPeer(size_t requests) : peer({answering(requests)}) {
        // A port of zero means the peer did not start. The socket and factory are then left unset,
        // and each test's ASSERT_NE on the port stops it there.
        if (peer.port() != 0) {
            socket = connectedTo(peer);
            factory.setSocket(socket);
        }
    }

    peers::ScriptedHttpPeer peer;
    sockets::jscheduler::JScheduler scheduler;
    sockets::jscheduler::JSocketPtr socket;
    HttpsCoordinatorFactory factory;
};

// Runs 10 ms scheduler passes until the listener records an end, giving up after kPatiencePasses
// passes. A hung exchange then fails the checks instead of blocking the test.
void runUntilEnded(sockets::jscheduler::JScheduler& scheduler, const Outcome& outcome) {
    constexpr int kPatiencePasses = 2000;
    for (int pass = 0; pass < kPatiencePasses && outcome.ended.empty(); ++pass) {
        scheduler.runOnce(10);
    }
}

TEST(HttpsCoordinatorFactory, EachRequestGetsItsOwnCoordinatorOnTheOneSocketWithTheSessionPolicy) {
    struct Case {
        const char* what;
        const char* host;
        std::vector<sockets::jhttp::JHttpHeader> headers;
        std::string head;
    };
    // The second case keeps the request's own User-Agent and replaces its Connection and Host
    // values where they stand, keeping the lower-case header name. The fourth writes an IPv6 host
    // in brackets. The third reuses the policy for the same host; the fourth needs a new one for
    // another host.
    const std::vector<Case> cases = {
        {"policy headers added",
         "server.test",
         {},
         "GET /0 HTTP/1.1\r\nHost: server.test\r\nConnection: Keep-Alive\r\n"
         "User-Agent: Mozilla/4.0 (compatible)\r\n\r\n"},
        {"own agent kept, own connection and host replaced in place",
         "server.test:8443",
         {{"User-Agent", "mine/1"}, {"connection", "close"}, {"Host", "elsewhere"}},
         "GET /1 HTTP/1.1\r\nUser-Agent: mine/1\r\nconnection: Keep-Alive\r\nHost: server.test:8443\r\n\r\n"},
        {"the same host again",
         "server.test:8443",
         {},
         "GET /2 HTTP/1.1\r\nHost: server.test:8443\r\nConnection: Keep-Alive\r\n"
         "User-Agent: Mozilla/4.0 (compatible)\r\n\r\n"},
        {"another host after it",
         "::1",
         {},
         "GET /3 HTTP/1.1\r\nHost: [::1]\r\nConnection: Keep-Alive\r\n"
         "User-Agent: Mozilla/4.0 (compatible)\r\n\r\n"},
    };
    // One script answers all four requests, so every case must run on the same connection.
    FactoryOnAnsweringPeer one(cases.size());
    ASSERT_NE(one.peer.port(), 0);
    peers::ScriptedHttpPeer& peer = one.peer;
    sockets::jscheduler::JScheduler& scheduler = one.scheduler;
    HttpsCoordinatorFactory& factory = one.factory;

    std::vector<IHttpsCoordinatorPtr> made;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        sockets::jhttp::JHttpRequest request;
        request.setMethod("GET");
        request.setUri(("/" + std::to_string(i)).c_str());
        // The request asks for HTTP/1.0, yet every expected head says HTTP/1.1.
        request.setVersion("HTTP/1.0");
        request.getHeaders().assign(c.headers.begin(), c.headers.end());
        Outcome outcome;
        const IHttpsCoordinatorPtr coordinator =
            factory.createCoordinator(request, c.host, &outcome, &outcome);
        ASSERT_NE(coordinator, nullptr);
        coordinator->start(&scheduler, kLoopbackPatienceMs, 86400000);
        runUntilEnded(scheduler, outcome);
        EXPECT_EQ(outcome.ended, "completed");
        EXPECT_EQ(outcome.status, 200u);
        EXPECT_EQ(outcome.body, "ok");
        // requestHeads(0) grows by one entry per case, so index i holds this case's head.
        ASSERT_EQ(peer.requestHeads(0).size(), i + 1);
        EXPECT_EQ(peer.requestHeads(0)[i], c.head);
        EXPECT_EQ(request.getHeaders().size(), c.headers.size())
            << "the caller's request is copied, not changed";
        // No case calls keepLastForReuse, so spare_ stays null and each createCoordinator makes a
        // new coordinator; keeping them all here stops an address from being reused.
        made.push_back(coordinator);
    }
    EXPECT_NE(made[0], made[1]);
    EXPECT_TRUE(peer.requestHeads(1).empty()) << "every exchange ran on the one socket";
}

// A coordinator kept after its exchange runs the next request on the same socket, but only when
// nothing else holds it and the socket was not set again; every request's head is its own.
TEST(HttpsCoordinatorFactory, AKeptCoordinatorRunsTheNextRequestOnlyWhenNothingElseHoldsIt) {
    struct Step {
        const char* what;
        bool keep;      // the exchange before this step was kept for reuse
        bool held;      // the step's caller still holds the coordinator before
        bool setAgain;  // the socket is set again before the step
        bool reused;    // the step runs the coordinator before
    };
    // After run 0, "kept and let go" leaves spare_ as the sole owner, so that coordinator runs
    // again. "not kept" leaves spare_ null, so a new one is made. "kept but still held" leaves
    // holder as a second owner; use_count is two and a new one is made. "set again" clears spare_
    // inside setSocket. The last step keeps the new one the step before made, and reuses it.
    const std::vector<Step> steps = {
        {"kept and let go", true, false, false, true},
        {"kept again", true, false, false, true},
        {"not kept", false, false, false, false},
        {"kept but still held", true, true, false, false},
        {"kept, then the socket set again", true, false, true, false},
        {"kept after a new one", true, false, false, true},
    };
    // One answer more than there are steps, for the run before the loop.
    FactoryOnAnsweringPeer one(steps.size() + 1);
    ASSERT_NE(one.peer.port(), 0);
    peers::ScriptedHttpPeer& peer = one.peer;
    HttpsCoordinatorFactory& factory = one.factory;

    // Runs request i to its end on a coordinator of the factory, which it hands back.
    const auto run = [&](size_t i, IHttpsCoordinatorPtr& coordinator) {
        sockets::jhttp::JHttpRequest request;
        request.setMethod("GET");
        request.setUri(("/" + std::to_string(i)).c_str());
        Outcome outcome;
        // Always the same host, so one policy serves every run and each head differs only in its
        // path.
        coordinator = factory.createCoordinator(request, "server.test", &outcome, &outcome);
        ASSERT_NE(coordinator, nullptr);
        coordinator->start(&one.scheduler, kLoopbackPatienceMs, 86400000);
        runUntilEnded(one.scheduler, outcome);
        EXPECT_EQ(outcome.ended, "completed");
        EXPECT_EQ(outcome.body, "ok");
        ASSERT_EQ(peer.requestHeads(0).size(), i + 1);
        EXPECT_EQ(peer.requestHeads(0)[i], "GET /" + std::to_string(i) +
                                               " HTTP/1.1\r\nHost: server.test\r\nConnection: Keep-Alive\r\n"
                                               "User-Agent: Mozilla/4.0 (compatible)\r\n\r\n");
    };
    IHttpsCoordinatorPtr current;
    run(0, current);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.what);
        if (step.keep) {
            // Keeps last_, the coordinator of the previous run, which current still holds.
            factory.keepLastForReuse();
        }
        // Weak, so that a coordinator made at a freed one's address does not pass for it.
        const std::weak_ptr<IHttpsCoordinator> before = current;
        // When set, holder is a second strong reference through the whole run, and that alone
        // stops reuse.
        const IHttpsCoordinatorPtr holder = step.held ? current : nullptr;
        // Afterwards only spare_, when kept, and holder, when set, still own the previous
        // coordinator.
        current.reset();
        if (step.setAgain) {
            // Setting the same socket again still clears spare_.
            factory.setSocket(one.socket);
        }
        run(i + 1, current);
        EXPECT_EQ(before.lock() == current, step.reused);
    }
    EXPECT_TRUE(peer.requestHeads(1).empty()) << "every exchange ran on the one socket";
}

// The host judges whether a connection carries another exchange when one completes; a coordinator
// run again then sends on the socket as a new one does, even when bytes came in meanwhile, instead
// of judging the connection again and closing it under its host.
TEST(HttpsCoordinatorFactory, AKeptCoordinatorSendsOnTheSocketAsANewOneDoes) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const std::string early = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi";
    // The same two requests run once with a coordinator made anew and once with the kept one, and
    // both must end alike.
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "made anew");
        sockets::jscheduler::JLoopbackPair pair = sockets::jscheduler::JLoopback::connect();
        sockets::jscheduler::JScheduler scheduler;
        HttpsCoordinatorFactory factory;
        factory.setSocket(pair.client);
        IHttpsCoordinatorPtr current;
        for (const std::string& answer : {ok, early}) {
            sockets::jhttp::JHttpRequest request;
            request.setMethod("GET");
            request.setUri("/");
            Outcome outcome;
            current = factory.createCoordinator(request, "server.test", &outcome, &outcome);
            ASSERT_NE(current, nullptr);
            // The first answer is written before the start. The second is written right after the
            // first exchange, and the loop waits until all its bytes reached the client, so they
            // are already waiting when the second coordinator starts.
            if (answer == ok) {
                sockets::jscheduler::JLoopback::writeAll(*pair.server, answer);
            } else {
                sockets::jscheduler::JLoopback::waitForBytes(*pair.client,
                                                             static_cast<uint32_t>(answer.size()));
            }
            current->start(&scheduler, kLoopbackPatienceMs, 86400000);
            runUntilEnded(scheduler, outcome);
            EXPECT_EQ(outcome.ended, "completed");
            // The last two bytes are the body: ok first, then hi, showing that the bytes waiting
            // on the socket were read as the second response.
            EXPECT_EQ(outcome.body, answer.substr(answer.size() - 2));
            if (answer == ok) {
                if (kept) {
                    factory.keepLastForReuse();
                }
                // Dropping current before the next createCoordinator leaves the kept coordinator
                // with spare_ as its only owner, so it is run again.
                current.reset();
                sockets::jscheduler::JLoopback::writeAll(*pair.server, early);
            }
        }
    }
}

TEST(HttpsCoordinatorFactory, CancelEndsTheExchangeSilentlyAndTheIoTimeoutEndsASilentOne) {
    // Two scripts that await a request and never answer, one for each factory's own connection.
    peers::ScriptedHttpPeer peer({{peers::PeerAction::awaitRequest()}, {peers::PeerAction::awaitRequest()}});
    ASSERT_NE(peer.port(), 0);
    sockets::jscheduler::JScheduler scheduler;
    sockets::jhttp::JHttpRequest request;
    request.setMethod("GET");
    request.setUri("/");

    HttpsCoordinatorFactory cancelled;
    cancelled.setSocket(connectedTo(peer));
    Outcome quiet;
    const IHttpsCoordinatorPtr first = cancelled.createCoordinator(request, "server.test", &quiet, &quiet);
    ASSERT_NE(first, nullptr);
    first->start(&scheduler, kLoopbackPatienceMs, 86400000);
    // Steps the scheduler until the peer holds the request head, so cancel lands while the
    // response is awaited.
    for (int pass = 0; pass < 2000 && peer.requestHeads(0).empty(); ++pass) {
        scheduler.runOnce(10);
    }
    ASSERT_EQ(peer.requestHeads(0).size(), 1u);
    first->cancel();
    // A few more passes give any report the chance to arrive; after cancel the listener must stay
    // unheard.
    for (int pass = 0; pass < 5; ++pass) {
        scheduler.runOnce(1);
    }
    EXPECT_EQ(quiet.ended, "");

    HttpsCoordinatorFactory slow;
    slow.setSocket(connectedTo(peer));
    Outcome timedOut;
    const IHttpsCoordinatorPtr second = slow.createCoordinator(request, "server.test", &timedOut, &timedOut);
    ASSERT_NE(second, nullptr);
    // Here the second argument is 50 rather than kLoopbackPatienceMs; the peer stays silent, so
    // the exchange ends in handleHttpCancelled.
    second->start(&scheduler, 50, 86400000);
    runUntilEnded(scheduler, timedOut);
    EXPECT_EQ(timedOut.ended, "timed out");
}

}  // namespace
}  // namespace comm::http
