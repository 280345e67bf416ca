/*
 * Drives coordinators through loopback and scripted-peer exchanges on a fake clock to check how an
 * exchange ends. Time-outs reach the listener as cancelled exactly once, and a cancel tells nobody
 * and leaves an answer that arrives afterwards unread. A start that cannot add its stages fails at
 * once with an empty response, and a refused status fails and gives up the connection. A
 * connection carries the next exchange only when the last answer allows it. The last test runs
 * five heads in a row on one kept connection, checking that nothing of one head leaks into the
 * next.
 */
#include "sockets/jhttp/JHttpCoordinatorBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/JSimpleHttpCoordinator.h"
#include "sockets/jhttp/testing/JHttpLoopbackExchange.h"
#include "sockets/jhttp/testing/JHttpPeerExchange.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"
#include "sockets/jscheduler/JStageDirector.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jhttp {
namespace {

using jscheduler::JFakeSchedulerClock;
using ::testing::ElementsAre;

// A coordinator that accepts only 200, as the derived coordinators of the connection layer do.
class OnlyOkCoordinator : public JSimpleHttpCoordinator {
public:
    // The director is made first because the coordinator's constructor takes it; the director then
    // gets only a weak pointer back, so it does not keep the coordinator alive.
    static std::shared_ptr<OnlyOkCoordinator> create() {
        auto director = std::make_shared<jscheduler::JStageDirector>();
        auto coordinator = std::make_shared<OnlyOkCoordinator>(director);
        director->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(coordinator));
        return coordinator;
    }

    using JSimpleHttpCoordinator::JSimpleHttpCoordinator;

    // Any status but 200 (407 in a test below) fails the exchange through _failWithHttpStatus
    // instead of completing it.
    void onStagesCompleted() override {
        if (getResponse().getStatusCode() == 200) {
            JSimpleHttpCoordinator::onStagesCompleted();
        } else {
            _failWithHttpStatus();
        }
    }
};

// Joins several scripts into one, so that one peer connection answers a series of requests in
// order.
peers::PeerScript concat(const std::vector<peers::PeerScript>& parts) {
    peers::PeerScript script;
    for (const peers::PeerScript& part : parts) {
        script.insert(script.end(), part.begin(), part.end());
    }
    return script;
}

TEST(JHttpCoordinatorBase, TimeOutsReachTheListenerAsCancelled) {
    // Long enough that the time-out a case is not about never runs out before the one it tests.
    constexpr uint32_t kLong = 60000;
    const struct {
        const char* name;
        peers::PeerScript script;  // the peer never answers
        uint64_t bodyBytes;        // a body the peer never reads, to fill the connection
        uint32_t ioTimeout;
        uint32_t timeout;
        bool waitForRequest;  // the time runs out while the head stage waits
    } cases[] = {
        {"inactivity while reading the head", {peers::PeerAction::awaitRequest()}, 0, 200, kLong, true},
        {"inactivity while sending", {}, 16 * 1024 * 1024, 200, kLong, false},
        {"overall time-out", {peers::PeerAction::awaitRequest()}, 0, 0, 500, true},
        {"deadline passed at the start", {peers::PeerAction::awaitRequest()}, 0, 0, 0, false},
    };
    // Four ways to run out of time: inactivity of 200 while the head stage waits for an answer,
    // and inactivity of 200 while a 16 MiB PUT body the peer never reads fills the connection. The
    // third is an overall 500 with no inactivity limit, and the fourth an overall 0, which is
    // expired at the start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<JFakeSchedulerClock>();
        JHttpPeerExchange exchange({c.script}, clock, 65536);
        // Only the sending case has a body; it switches the method to PUT so that the request
        // carries it.
        if (c.bodyBytes != 0) {
            auto body = std::make_shared<jscheduler::JAsyncBlockReader>();
            const std::string bytes(c.bodyBytes, 'b');
            ASSERT_EQ(QDError::eNoError,
                      body->initialize(QDMemBlock(bytes.data(), bytes.size()), 65536).getCode());
            exchange.coordinator().getRequest().setMethod("PUT");
            exchange.coordinator().getRequest().setBodyReader(body);
        }
        exchange.coordinator().setIoTimeout(c.ioTimeout);
        exchange.start(c.timeout);
        // The clock moves only after the peer holds the request, so the time-out hits the head
        // stage and not the send.
        if (c.waitForRequest) {
            exchange.runUntilRequestReceived();
        }
        exchange.runPasses(3);
        // Moves the clock exactly to the limit the case tests: 200 for inactivity, otherwise the
        // overall value (0 for the expired case, which moves nothing).
        clock->advance(c.ioTimeout != 0 ? c.ioTimeout : c.timeout);
        exchange.runUntilTold();
        EXPECT_EQ(JHttpRecordingListener::eCancelled, exchange.listener().outcome());
        // Every other time-out was disarmed with it.
        clock->advance(2 * kLong);
        // 2 * kLong is past every time-out any case armed; a second outcome would raise calls
        // above 1.
        exchange.runPasses(3);
        EXPECT_EQ(1, exchange.listener().calls());
    }
}

TEST(JHttpCoordinatorBase, CancelTellsNobodyAndLeavesTheConnection) {
    auto clock = std::make_shared<JFakeSchedulerClock>();
    JHttpLoopbackExchange exchange(clock);
    // Inactivity of 50 and overall of 100 ms, both passed by the 1000 ms advance below.
    exchange.coordinator().setIoTimeout(50);
    exchange.start(100);
    EXPECT_EQ("GET / \r\n\r\n", exchange.drainServer());
    // cancel stops the time-out and cancels the director without calling the listener.
    exchange.coordinator().cancel();
    // The answer arrives after the cancel, and the time-outs pass: nobody reads or is told.
    jscheduler::JLoopback::writeAll(exchange.server(), "HTTP/1.1 200 OK\r\n\r\n");
    // 19 is the length of the status line and the empty line just written.
    jscheduler::JLoopback::waitForBytes(exchange.client(), 19);
    clock->advance(1000);
    exchange.runPasses(3);
    EXPECT_EQ(0, exchange.listener().calls());
    // Still unread on the client side: the head stage was cancelled before it could read.
    EXPECT_EQ(19u, exchange.client().getBytesAvailable());

    // Started again on the same connection, the coordinator reads that answer.
    exchange.start();
    exchange.runUntilTold();
    EXPECT_EQ(JHttpRecordingListener::eCompleted, exchange.listener().outcome());
    // One call in all, because the cancelled run told nobody.
    EXPECT_EQ(1, exchange.listener().calls());
    EXPECT_EQ("GET / \r\n\r\n", exchange.receivedByServer());
}

TEST(JHttpCoordinatorBase, AStartThatCannotAddItsStagesReportsTheEmptyResponse) {
    JHttpLoopbackExchange exchange;
    // Written before the start, so the answer is already waiting on the connection.
    jscheduler::JLoopback::writeAll(exchange.server(), "HTTP/1.1 204 No Content\r\nA: 1\r\n\r\n");
    exchange.start();
    exchange.runUntilTold();
    ASSERT_EQ(JHttpRecordingListener::eCompleted, exchange.listener().outcome())
        << exchange.listener().text();

    // Started again without a socket manager: the failure carries nothing of the earlier answer.
    exchange.coordinator().setSocketManager(nullptr);
    // Without a socket manager, _addSendReceiveStages fails its state check with eBadState after
    // emptying the response.
    exchange.start();
    const JHttpRecordingListener& listener = exchange.listener();
    ASSERT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
    // The failure is told inside start with no scheduler pass, so calls is already 2.
    EXPECT_EQ(2, listener.calls());
    EXPECT_EQ(QDError::eBadState, listener.code());
    // Status 0, no reason and no fields: nothing of the earlier 204 survives.
    EXPECT_EQ(0u, listener.response().getStatusCode());
    EXPECT_STREQ("", listener.response().getReasonPhrase().c_str());
    EXPECT_TRUE(listener.response().getHeaders().empty());
}

TEST(JHttpCoordinatorBase, RefusedStatusFailsAndTheCoordinatorRunsAgainOnTheConnection) {
    // One connection answers both requests: first a 200 with an empty body, which allows reuse,
    // then a 407.
    JHttpPeerExchange exchange({concat({peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
                                        peers::respondWith("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                                           "Proxy-Authenticate: Basic\r\n\r\n")})});
    JHttpRecordingListener first;
    JHttpRecordingListener second;
    const std::shared_ptr<OnlyOkCoordinator> coordinator = OnlyOkCoordinator::create();
    coordinator->setSocketManager(exchange.manager());
    coordinator->getRequest().setMethod("GET");
    coordinator->getRequest().setUri("/");

    coordinator->setListener(&first);
    coordinator->start(&exchange.scheduler(), 10000);
    runUntilTold(exchange.scheduler(), first);
    ASSERT_EQ(JHttpRecordingListener::eCompleted, first.outcome()) << first.text();
    // Kept from the first response so the test can see it closed after the second exchange fails.
    const jscheduler::JSocketPtr connection = first.response().getSocket();
    ASSERT_NE(nullptr, connection);

    coordinator->setListener(&second);
    coordinator->start(&exchange.scheduler(), 10000);
    runUntilTold(exchange.scheduler(), second);
    ASSERT_EQ(JHttpRecordingListener::eFailed, second.outcome());
    EXPECT_EQ(QDNetworkError::eHTTPError, second.code());
    EXPECT_EQ("HTTP request failed: 407 Proxy Authentication Required", second.text());
    EXPECT_EQ(407u, second.response().getStatusCode());
    EXPECT_EQ(nullptr, second.response().getSocket());
    // The failure gave the connection up.
    EXPECT_EQ(-1, connection->getDescriptor());
    EXPECT_EQ(1, first.calls());
    EXPECT_EQ(1, second.calls());
    ASSERT_TRUE(exchange.peer().waitDone());
    // Both request heads arrived on connection 0, so the second exchange reused it.
    EXPECT_THAT(exchange.peer().requestHeads(0), ElementsAre("GET / \r\n\r\n", "GET / \r\n\r\n"));
}

TEST(JHttpCoordinatorBase, StartedAgainItKeepsTheConnectionOnlyWhenTheLastAnswerAllowsIt) {
    const std::string same = "HTTP/1.1 200 Same\r\nContent-Length: 0\r\n\r\n";
    const std::string fresh = "HTTP/1.1 200 Fresh\r\nContent-Length: 0\r\n\r\n";
    const struct {
        const char* name;
        std::string first;  // the first answer, with whatever the peer sends behind it
        bool kept;          // the second exchange goes on the first connection
    } cases[] = {
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", true},
        {"200 with an empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
        {"204 with Connection: close, a stray answer behind it",
         "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
         "3\r\n\r\nbad",
         false},
        {"200 whose body nobody read", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false},
    };
    // A 204, or a 200 with Content-Length 0, leaves nothing unread, so the connection is kept.
    // Connection: close, or 5 body bytes nobody read, closes it, and the stray answer or body
    // behind is never taken as the next answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Connection 0 answers c.first and then Same; connection 1 answers Fresh. A reason of Same
        // shows the second request went on the first connection, and Fresh shows a new one was
        // opened.
        JHttpPeerExchange exchange(
            {concat({peers::respondWith(c.first), peers::respondWith(same)}), peers::respondWith(fresh)});
        exchange.start();
        exchange.runUntilTold();
        ASSERT_EQ(JHttpRecordingListener::eCompleted, exchange.listener().outcome())
            << exchange.listener().text();

        JHttpRecordingListener second;
        exchange.coordinator().setListener(&second);
        exchange.start();
        runUntilTold(exchange.scheduler(), second);
        ASSERT_EQ(JHttpRecordingListener::eCompleted, second.outcome()) << second.text();
        EXPECT_STREQ(c.kept ? "Same" : "Fresh", second.response().getReasonPhrase().c_str());
        // Request heads per connection: 2 and 0 when the connection is kept, 1 and 1 when it is
        // not.
        EXPECT_EQ(c.kept ? 2u : 1u, exchange.peer().requestHeads(0).size());
        EXPECT_EQ(c.kept ? 0u : 1u, exchange.peer().requestHeads(1).size());
    }
}

TEST(JHttpCoordinatorBase, EveryExchangeOnAKeptConnectionSendsAndReadsOnlyItsOwnHead) {
    // Heads of 160 KiB: two of them pass the cap on one head's bytes together, not one alone.
    std::string padding;
    // 40 lines of 7 + 4080 + 2 = 4089 bytes each, 163560 bytes in all; with Content-Length, these
    // heads carry 41 fields.
    for (int line = 0; line < 40; ++line) {
        padding += "X-Pad: " + std::string(4080, 'p') + "\r\n";
    }
    const struct {
        const char* name;
        const char* method;
        const char* uri;
        std::string answer;
        const char* reason;
        size_t fields;
        bool headResponse;
    } steps[] = {
        {"an empty line before the head", "GET", "/1",
         "\r\nHTTP/1.1 200 A\r\nX: 1\r\nContent-Length: 0\r\n\r\n", "A", 2, false},
        {"an empty line again, for HEAD", "HEAD", "/2", "\r\nHTTP/1.1 200 B\r\nContent-Length: 7\r\n\r\n",
         "B", 1, true},
        {"no fields after fields", "GET", "/3", "HTTP/1.1 204 C\r\n\r\n", "C", 0, false},
        {"a long head", "GET", "/4", "HTTP/1.1 200 D\r\n" + padding + "Content-Length: 0\r\n\r\n", "D", 41,
         false},
        {"another long head", "GET", "/5", "HTTP/1.1 200 E\r\n" + padding + "Content-Length: 0\r\n\r\n", "E",
         41, false},
    };
    std::vector<peers::PeerScript> answers;
    // All five answers go onto one peer connection, in order.
    for (const auto& step : steps) {
        answers.push_back(peers::respondWith(step.answer));
    }
    JHttpPeerExchange exchange({concat(answers)});
    // The first response's connection; every later response must hold the same one.
    jscheduler::JSocketPtr connection;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        JHttpRecordingListener listener;
        exchange.coordinator().setListener(&listener);
        exchange.coordinator().getRequest().setMethod(step.method);
        exchange.coordinator().getRequest().setUri(step.uri);
        exchange.start();
        runUntilTold(exchange.scheduler(), listener);
        ASSERT_EQ(JHttpRecordingListener::eCompleted, listener.outcome()) << listener.text();
        EXPECT_STREQ(step.reason, listener.response().getReasonPhrase().c_str());
        // Field counts start over with each exchange: 2, then 1, then 0 right after fields, then
        // 41 twice.
        EXPECT_EQ(step.fields, listener.response().getHeaders().size());
        // The HEAD answer announces Content-Length 7 but sends no body, so the next answer starts
        // right after its head.
        EXPECT_EQ(step.headResponse, listener.response().isHeadResponse());
        if (connection == nullptr) {
            connection = listener.response().getSocket();
        }
        EXPECT_EQ(connection, listener.response().getSocket());
    }
    ASSERT_TRUE(exchange.peer().waitDone());
    // Each request line appears once, in order, on connection 0.
    EXPECT_THAT(exchange.peer().requestHeads(0),
                ElementsAre("GET /1 \r\n\r\n", "HEAD /2 \r\n\r\n", "GET /3 \r\n\r\n", "GET /4 \r\n\r\n",
                            "GET /5 \r\n\r\n"));
}

}  // namespace
}  // namespace sockets::jhttp
