/*
 * Drives HttpsRequestHost end to end against a scripted TLS peer on loopback, with a scheduler the
 * test thread runs by hand and a fake clock that moves only when a test moves it. Each test serves
 * one script per connection, makes a host through HttpsManagedHostFactory, waits for its
 * "connected" report and then assigns exchange requests the way the session does. ManagerRecorder
 * turns every report to the manager into a word and can act once from inside the next report;
 * ExchangeRecorder keeps the caller's outcome, response and body. Notify tasks are held by
 * TestScheduler until the test runs them, so a test can check both the order in which outcomes
 * were handed over and what they carried.
 */
#include "comm/http/HttpsRequestHost.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/http/HttpBandwidthStreamFactory.h"
#include "comm/http/HttpCookieManager.h"
#include "comm/http/HttpsExchangeRequest.h"
#include "comm/http/HttpsManagedHostFactory.h"
#include "comm/http/testing/FakeGrantProvider.h"
#include "comm/http/testing/HttpsRequestHostTestPeer.h"
#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jinet/connect/testing/JTlsInetInstance.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JStreamThrottle.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JLoopback.h"
#include "tests/support/TestCertificates.h"

namespace comm::http {
namespace {

namespace JInetInterface = sockets::jinet::JInetInterface;

// The bound on every wait: the exchange time-out given to each request, the number of scheduler
// passes in runUntil (divided by 10) and the poll time-out.
constexpr uint32_t kPatienceMs = 20000;

// The scheduler of a session, driven by the test thread; notify tasks wait for the test, and it
// refuses to watch sockets while told to, as one that watches all it can does.
class TestScheduler : public sockets::jscheduler::JScheduler {
public:
    using JScheduler::JScheduler;
    // Watching with a non-zero event mask fails while refuseWatches is set; a call with mask 0
    // still goes through, so a host can always stop a watch it holds.
    QDResult monitorSocket(const sockets::jscheduler::JSocketPtr& socket, uint32_t events,
                           sockets::jscheduler::ISocketEvent* listener) override {
        // Only real watches are refused; a mask of 0 stops a watch and must keep working even
        // while watches are refused.
        if (refuseWatches && events != 0) {
            return QDResult(QDError::eBusy, "No more sockets can be monitored");
        }
        return JScheduler::monitorSocket(socket, events, listener);
    }
    // Notify tasks are queued here instead of being run, so a test can read their names and order
    // before it runs them with runNotifyTasks.
    void runNotifyTask(const std::shared_ptr<QDTask>& task) override { notifyTasks.push_back(task); }
    void runNotifyTasks() {
        // The queue is moved out before the loop: a task that queues another one while running
        // sends it to the next call, and the vector being walked is never changed under the loop.
        const std::vector<std::shared_ptr<QDTask>> tasks = std::move(notifyTasks);
        // After the move the vector's state is valid but unspecified; clear makes it empty for
        // tasks queued from now on.
        notifyTasks.clear();
        for (const std::shared_ptr<QDTask>& task : tasks) {
            // Each task is run once, outside any pool, with kGoOn as the action it starts from;
            // its result is ignored.
            uint32_t action = QDTask::kGoOn;
            (void)QDTask::execute(task.get(), nullptr, &action);
        }
    }
    std::vector<std::shared_ptr<QDTask>> notifyTasks;
    bool refuseWatches = false;
};

// The host manager's side: every report as a word.
class ManagerRecorder : public IHttpsManagedHostListener {
public:
    void onHostConnected(const IHttpsManagedHostPtr& /*host*/) override { note("connected"); }
    void onHostConnectFailed(const IHttpsManagedHostPtr& /*host*/) override { note("connect failed"); }
    void onHostClosing(const IHttpsManagedHostPtr& /*host*/) override { note("closing"); }
    void onRequestAborted(const IHttpsManagedHostPtr& /*host*/) override { note("aborted"); }
    void onHostIdleClosed(const IHttpsManagedHostPtr& /*host*/) override { note("idle closed"); }
    void onRequestDone(const IHttpsManagedHostPtr& /*host*/) override { note("done"); }
    std::vector<std::string> events;
    // What the manager does once, inside the next report (hand the host another request, let go of it).
    std::function<void()> onNextReport;

private:
    // The word is recorded before the reaction runs, so a report the reaction causes (for example
    // "closing" after a request assigned inside "done") comes after it in events.
    void note(const char* event) {
        events.push_back(event);
        // std::exchange empties onNextReport before calling it, so the reaction runs at most once,
        // a report it causes does not run it again, and it may set a new reaction.
        if (const std::function<void()> next = std::exchange(onNextReport, nullptr)) {
            next();
        }
    }
};

// The exchange's caller: the outcome as a word, the response and the body.
class ExchangeRecorder : public IHttpExchangeListener {
public:
    // Records "success" followed by the status code; bodyBuffer is the capacity of the block
    // holding the body when it is a QDMemStore, else 0, so a test can tell whether a grown block
    // was trimmed to the body's size.
    QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) override {
        outcome = "success " + std::to_string(response.statusCode);
        this->response = response;
        this->body.assign(reinterpret_cast<const char*>(body.getData()), body.getSize());
        const auto* store = dynamic_cast<const QDMemStore*>(&body);
        bodyBuffer = store != nullptr ? store->getCapacity() : 0;
        return QDError::eNoError;
    }
    // Records "failure" followed by the result code; tests compare a prefix of it when the exact
    // code does not matter.
    QDResult handleFailure(const QDResult& failure) override {
        outcome = "failure " + std::to_string(failure.getCode());
        return QDError::eNoError;
    }
    std::string outcome;
    HttpResponse response;
    std::string body;
    size_t bodyBuffer = 0;
};

// The leaf certificate, its private key and the intermediate from the shared test set, which the
// peer presents on every connection it serves.
peers::PeerTls peerTls() {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    return {certs.leaf->pem(), certs.leafKey->privateKeyPem(), certs.intermediate->pem()};
}

// A request to server.test, the name the HTTPS socket provider is created for in serve; method 0
// goes out as GET, and the first test's table shows other codes and their request lines.
HttpRequest get(const char* uri, int32_t method = 0) {
    HttpRequest request;
    request.method = method;
    request.host = "server.test";
    request.uri = uri;
    return request;
}

// What a throttle lets through of any request now; HttpsRequestHost::kUnrestricted when it restricts
// nothing.
uint64_t allowance(const sockets::jscheduler::IStreamThrottlePtr& throttle) {
    // Asking for UINT64_MAX bytes makes the answer the throttle's whole allowance, so a throttle
    // that restricts nothing answers kUnrestricted.
    return throttle->getAllowance(UINT64_MAX, nullptr);
}

// A network instance whose HTTPS socket provider reaches server.test at a TLS peer on loopback, a
// request host made by the session's factory, and the requests run on it.
class HttpsRequestHostTest : public ::testing::Test {
protected:
    // The network instance must be open before serve can install providers on it.
    void SetUp() override { ASSERT_EQ(inet_.open().getCode(), 2000u); }
    // The host is closed and released before the network instance closes, so its socket and any
    // pending connect go first.
    void TearDown() override {
        if (host_ != nullptr) {
            host_->close();
            host_.reset();
        }
        inet_.close();
    }

    // Serves the scripts over TLS, one a connection, and connects a new host to the first.
    void connectTo(std::vector<peers::PeerScript> scripts) {
        // serve must come first: connectHost needs the provider that serve creates.
        serve(std::move(scripts));
        connectHost();
    }
    void serve(std::vector<peers::PeerScript> scripts) {
        // One script is served per connection, in the order given; a test that runs several hosts
        // against one peer makes one connection per script.
        peer_ = std::make_unique<peers::ScriptedHttpPeer>(std::move(scripts), peerTls());
        ASSERT_NE(peer_->port(), 0);
        // The HTTPS providers are installed for the peer's port, and the socket provider maps
        // server.test to the peer's host and port.
        ASSERT_EQ(inet_.installHttpsProviders(&https_, peer_->port()).getCode(), 2000u);
        ASSERT_EQ(JInetInterface::createHttpsSocketProvider(inet_.id(), {peer_->host().c_str()},
                                                            {"server.test"}, {peer_->port()}, provider_)
                      .getCode(),
                  2000u);
    }
    // A new host connected to the peer's next script.
    void connectHost() {
        // Fails when serve was not called or did not finish.
        ASSERT_NE(provider_, nullptr);
        makeHost();
        // Events are cleared first so the wait below ends on this host's first report, which must
        // be "connected" alone.
        manager_->events.clear();
        // The host's first report is awaited by running the scheduler; the connection and
        // handshake take real time.
        host_->connect(provider_);
        ASSERT_TRUE(runUntil([&] { return !manager_->events.empty(); }));
        ASSERT_EQ(manager_->events, std::vector<std::string>{"connected"});
        manager_->events.clear();
    }
    // The host is made by the same factory the session uses, with bandwidth_ as it is at this
    // moment: a test that wants throttles sets bandwidth_ before connecting.
    void makeHost() {
        IHttpsManagedHostPtr made;
        ASSERT_EQ(
            HttpsManagedHostFactory(bandwidth_).createManagedHost(&scheduler_, manager_, made).getCode(),
            2000u);
        // The cast fails, and the assertion with it, if the factory makes anything but an
        // HttpsRequestHost.
        host_ = std::dynamic_pointer_cast<HttpsRequestHost>(made);
        ASSERT_NE(host_, nullptr);
    }

    // An exchange of request for caller, as the session makes it.
    IHttpRequestPtr exchange(const HttpRequest& request, const std::shared_ptr<ExchangeRecorder>& caller,
                             uint64_t bodyLimit = HttpResponseBodyCollector::kDefaultBodyLimit,
                             const IHttpBodyUploadInternalPtr& body = nullptr) {
        // kPatienceMs is the exchange's time-out and the clock's uptime its start, so an exchange
        // times out only when a test moves the fake clock.
        return std::make_shared<HttpsExchangeRequest>(request, body, kPatienceMs, jar_, caller,
                                                      sockets::jscheduler::ISchedulerClock::uptime(),
                                                      bodyLimit);
    }
    // Runs request on the host until the host reports to its manager, then its notification.
    std::string run(const HttpRequest& request, const std::shared_ptr<ExchangeRecorder>& caller,
                    uint64_t bodyLimit = HttpResponseBodyCollector::kDefaultBodyLimit,
                    const IHttpBodyUploadInternalPtr& body = nullptr) {
        // Only reports made for this request count: the first one decides the return value.
        manager_->events.clear();
        host_->assignRequest(exchange(request, caller, bodyLimit, body));
        // The host reports to its manager before the caller is told; running the notify tasks
        // afterwards fills the caller's outcome before the test reads it.
        EXPECT_TRUE(runUntil([&] { return !manager_->events.empty(); }));
        scheduler_.runNotifyTasks();
        // An empty string stands for no report, so the caller's EXPECT_EQ fails with a readable
        // value instead of reading past the end.
        return manager_->events.empty() ? "" : manager_->events.front();
    }
    // Returns whether done became true; at most kPatienceMs / 10 = 2000 passes of runOnce, each
    // given 10 as its wait, so the bound is a number of passes and not a clock reading.
    bool runUntil(const std::function<bool()>& done) {
        // done is checked before every pass, so a condition that already holds runs no pass at
        // all.
        for (uint32_t pass = 0; pass < kPatienceMs / 10 && !done(); ++pass) {
            scheduler_.runOnce(10);
        }
        return done();
    }

    // Timers are due only when a test moves the clock; sockets run in real time.
    const std::shared_ptr<sockets::jscheduler::JFakeSchedulerClock> clock_ =
        std::make_shared<sockets::jscheduler::JFakeSchedulerClock>();
    // The scheduler reads time from clock_, so timers such as the idle and bandwidth-release ones
    // fire only after clock_->advance.
    TestScheduler scheduler_{clock_};
    // Set by a test before connectTo to give hosts throttles; left empty, hosts get none.
    IHttpBandwidthStreamFactoryPtr bandwidth_;  // the session's; empty without a grant provider
    sockets::jinet::JInetProtocolHttps https_;
    sockets::jinet::testing::JTlsInetInstance inet_;
    std::unique_ptr<peers::ScriptedHttpPeer> peer_;
    sockets::jinet::IHttpsSocketProviderPtr provider_;
    const std::shared_ptr<ManagerRecorder> manager_ = std::make_shared<ManagerRecorder>();
    std::shared_ptr<HttpsRequestHost> host_;
    // Empty unless a test sets it; the cookie test fills it before connecting.
    std::shared_ptr<HttpCookieManager> jar_;
};

// Every case gets a new host on a new connection, so each response's verdict is checked on its
// own: "done" for a connection kept, "closing" for one ended after its outcome, "aborted" for a
// request dropped.
TEST_F(HttpsRequestHostTest, ExchangesOverTlsEndAsTheResponseSaysAndTheConnectionIsReusedOnlyWhenItMayBe) {
    const std::string body10k(10000, 'x');
    std::string chunked10k = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 10; ++i) {
        // 3e8 is the hexadecimal chunk size 1000, so ten chunks carry the same 10000 bytes as
        // body10k, with no Content-Length.
        chunked10k += "3e8\r\n" + std::string(1000, 'x') + "\r\n";
    }
    chunked10k += "0\r\n\r\n";
    struct Case {
        const char* what;
        HttpRequest request;
        std::string response;
        // Whether the peer ends the connection after sending; "body ended by the close" needs it,
        // as its response has no length.
        bool closes;
        std::string outcome;
        std::string body;
        std::string report;
        std::string requestLine;
        // 9999 and 10000 against the 10000-byte chunked body show the limit is inclusive: one byte
        // past it fails, exactly at it succeeds.
        uint64_t bodyLimit = HttpResponseBodyCollector::kDefaultBodyLimit;
    };
    const std::vector<Case> cases = {
        {"keep-alive", get("/a"), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, "success 200",
         "ok", "done", "GET /a HTTP/1.1"},
        {"close in any case", get("/"), "HTTP/1.1 200 OK\r\nCONNECTION: cLoSe\r\nContent-Length: 2\r\n\r\nok",
         false, "success 200", "ok", "closing", "GET / HTTP/1.1"},
        {"HTTP/1.0 without keep-alive", get("/"), "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         "success 200", "ok", "closing", "GET / HTTP/1.1"},
        {"body ended by the close", get("/"), "HTTP/1.1 200 OK\r\n\r\n" + body10k, true, "success 200",
         body10k, "closing", "GET / HTTP/1.1"},
        {"chunked without length", get("/"), chunked10k, false, "success 200", body10k, "done",
         "GET / HTTP/1.1"},
        {"HEAD with a length", get("/", 4), "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", false,
         "success 200", "", "done", "HEAD / HTTP/1.1"},
        {"404 is a success", get("/missing"), "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false,
         "success 404", "", "done", "GET /missing HTTP/1.1"},
        {"PATCH", get("/", 5), "HTTP/1.1 204 No Content\r\n\r\n", false, "success 204", "", "done",
         "PATCH / HTTP/1.1"},
        {"OPTIONS", get("/", 6), "HTTP/1.1 204 No Content\r\n\r\n", false, "success 204", "", "done",
         "OPTIONS / HTTP/1.1"},
        {"unknown method code", get("/", 7), "HTTP/1.1 204 No Content\r\n\r\n", false, "success 204", "",
         "done", "GET / HTTP/1.1"},
        {"space escaped, escapes kept, fragment cut", get("/a b%41?q=1#frag"),
         "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, "success 200", "", "done",
         "GET /a%20b%41?q=1 HTTP/1.1"},
        {"length too big", get("/"), "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n", false,
         "failure 2011", "", "aborted", "GET / HTTP/1.1"},
        {"length not a number", get("/"), "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", false,
         "failure 2017", "", "aborted", "GET / HTTP/1.1"},
        {"malformed", get("/"), "garbage\r\n\r\n", false, "failure", "", "closing", "GET / HTTP/1.1"},
        {"unknown length past the limit", get("/"), chunked10k, false, "failure 2011", "", "aborted",
         "GET / HTTP/1.1", 9999},
        {"unknown length at the limit", get("/"), chunked10k, false, "success 200", body10k, "done",
         "GET / HTTP/1.1", 10000},
    };
    // The scripts follow the order of the cases, and the i-th connection serves the i-th one,
    // which is why requestHeads(i) belongs to case i.
    std::vector<peers::PeerScript> scripts;
    for (const Case& c : cases) {
        scripts.push_back(peers::respondWith(c.response, {}, c.closes));
    }
    serve(scripts);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Each case connects its own host; the previous one was closed and released at the end of
        // the loop.
        connectHost();
        ASSERT_NE(host_, nullptr);
        const auto caller = std::make_shared<ExchangeRecorder>();
        EXPECT_EQ(run(c.request, caller, c.bodyLimit), c.report);
        // A prefix compare: "malformed" expects a failure of any code.
        EXPECT_EQ(caller->outcome.substr(0, c.outcome.size()), c.outcome);
        EXPECT_EQ(caller->body, c.body);
        // Only the cases whose body is body10k check trimming, and of those only the ones that
        // succeeded with status 200.
        if (c.outcome == "success 200" && c.body.size() == body10k.size()) {
            EXPECT_EQ(caller->bodyBuffer, body10k.size()) << "the grown block is trimmed";
        }
        // Every connection carried exactly one request, whether its answer was kept, closing or a
        // failure.
        ASSERT_EQ(peer_->requestHeads(i).size(), 1u);
        const std::string head = peer_->requestHeads(i)[0];
        // Only the request line is compared: the head up to its first line break.
        EXPECT_EQ(head.substr(0, head.find("\r\n")), c.requestLine);
        host_->close();
        host_.reset();
    }
}

// The first response sets a=1 for /login and s=2 as Secure; the second request, on the same kept
// connection, must carry both in one Cookie field, lose the caller's own "stale" cookie, and the
// first must carry none.
TEST_F(HttpsRequestHostTest, CookiesGoBackToTheirOwnPathOnceOnTheReusedConnection) {
    // A jar must exist before the exchanges are made, as exchange passes jar_ to each one.
    jar_ = std::make_shared<HttpCookieManager>();
    connectTo({{peers::PeerAction::awaitRequest(),
                peers::PeerAction::send("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/login\r\n"
                                        "Set-Cookie: s=2; Secure\r\nContent-Length: 0\r\n\r\n"),
                peers::PeerAction::awaitRequest(),
                peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
    ASSERT_NE(host_, nullptr);
    const auto first = std::make_shared<ExchangeRecorder>();
    EXPECT_EQ(run(get("/login"), first), "done");
    EXPECT_EQ(first->outcome, "success 200");

    // The query and fragment do not keep the /login path cookie from matching, nor does the
    // explicit port in the host.
    HttpRequest again = get("/login?next=1#top");
    again.host = "server.test:443";
    again.headers.push_back({"cookie", "stale=1"});
    // Called between the two exchanges, before the next assignRequest on the kept connection.
    host_->stopIdle();
    const auto second = std::make_shared<ExchangeRecorder>();
    EXPECT_EQ(run(again, second), "done");
    EXPECT_EQ(second->outcome, "success 200");
    // The peer's script is finished once it has answered both requests, so both heads are
    // recorded.
    ASSERT_TRUE(peer_->waitDone());
    const std::vector<std::string> heads = peer_->requestHeads(0);
    ASSERT_EQ(heads.size(), 2u);
    // "ookie" matches the field name whatever the case of its first letter.
    EXPECT_EQ(heads[0].find("ookie"), std::string::npos);
    // The host's jar supplies the field; the caller's "cookie: stale=1" header does not reach the
    // wire.
    EXPECT_NE(heads[1].find("\r\nCookie: s=2; a=1\r\n"), std::string::npos) << heads[1];
    EXPECT_EQ(heads[1].find("stale"), std::string::npos);
}

// The same JHttpRequest is reused from request to request; this shows the second GET carries
// neither the first request's header field nor its body length.
TEST_F(HttpsRequestHostTest, TheNextRequestOnTheConnectionCarriesNothingOfTheLastOne) {
    connectTo({{peers::PeerAction::awaitRequest(),
                peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
                peers::PeerAction::awaitRequest(),
                peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
    ASSERT_NE(host_, nullptr);
    HttpRequest post = get("/first?x=1", 1);
    post.headers.push_back({"X-First", "1"});
    const auto first = std::make_shared<ExchangeRecorder>();
    // memoryUpload("abc") gives the first request a 3-byte body, seen below as Content-Length: 3.
    EXPECT_EQ(run(post, first, HttpResponseBodyCollector::kDefaultBodyLimit, memoryUpload("abc")), "done");
    EXPECT_EQ(first->outcome, "success 200");

    host_->stopIdle();
    const auto second = std::make_shared<ExchangeRecorder>();
    EXPECT_EQ(run(get("/second"), second), "done");
    EXPECT_EQ(second->outcome, "success 200");
    ASSERT_TRUE(peer_->waitDone());
    const std::vector<std::string> heads = peer_->requestHeads(0);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_NE(heads[0].find("X-First: 1\r\n"), std::string::npos) << heads[0];
    EXPECT_NE(heads[0].find("Content-Length: 3\r\n"), std::string::npos) << heads[0];
    // The second request line has no query left over from "/first?x=1".
    EXPECT_EQ(heads[1].substr(0, heads[1].find("\r\n")), "GET /second HTTP/1.1");
    EXPECT_EQ(heads[1].find("X-First"), std::string::npos) << heads[1];
    EXPECT_EQ(heads[1].find("Content-Length"), std::string::npos) << heads[1];
}

// The manager may hand the host its next request from inside the report of the last one, and that
// request may fail before it sends a byte: its outcome still reaches the Notify worker after the one
// of the request before it.
TEST_F(HttpsRequestHostTest, ARequestThatFailsInsideTheReportOfTheLastOneIsHeardAfterIt) {
    // One connection answers one request; the second request fails before writing anything, so it
    // needs no more of the script.
    connectTo({{peers::PeerAction::awaitRequest(),
                peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")}});
    ASSERT_NE(host_, nullptr);
    const auto first = std::make_shared<ExchangeRecorder>();
    const auto second = std::make_shared<ExchangeRecorder>();
    // A body that cannot tell its size fails the request before its head is written.
    const IHttpBodyUploadInternalPtr unsized = streamUpload(
        std::make_shared<ScriptedHttpBodyReader>(QDError::eIOError, 0, ScriptedHttpBodyReader::stepsOf({})));
    // The reaction runs inside the "done" report of the first request, so the second is assigned
    // while the host is still inside its completion.
    manager_->onNextReport = [&] {
        host_->assignRequest(
            exchange(get("/second", 1), second, HttpResponseBodyCollector::kDefaultBodyLimit, unsized));
    };
    manager_->events.clear();
    host_->assignRequest(exchange(get("/first"), first));
    // Two reports: "done" for the first request and "closing" for the second, whose early failure
    // ends the connection.
    ASSERT_TRUE(runUntil([&] { return manager_->events.size() == 2; }));
    EXPECT_EQ(manager_->events, (std::vector<std::string>{"done", "closing"}));
    std::vector<std::string> handedOver;
    // The names show the order in which the outcomes were handed to the Notify worker: the first
    // request's success before the second's failure.
    for (const std::shared_ptr<QDTask>& task : scheduler_.notifyTasks) {
        handedOver.push_back(task->getName().c_str());
    }
    EXPECT_EQ(handedOver, (std::vector<std::string>{"HttpsExchangeSuccess", "HttpsExchangeFailure"}));
    scheduler_.runNotifyTasks();
    EXPECT_EQ(first->outcome, "success 200");
    // The body's failed size read is what fails the second request here.
    EXPECT_EQ(second->outcome, "failure 2010");
}

// A manager may let go of the host inside any report about a request: the request's outcome has been
// handed over by then, and the host touches nothing of itself afterwards (AddressSanitizer sees it).
TEST_F(HttpsRequestHostTest, TheManagerMayLetGoOfTheHostInsideItsReport) {
    // Each case ends its request a different way: kept, closing after success, closing after a
    // failure, and dropped.
    struct Case {
        const char* what;
        std::string response;
        std::string report;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"kept", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "done", "success 200"},
        {"closing", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", "closing",
         "success 200"},
        {"failed", "garbage\r\n\r\n", "closing", "failure"},
        {"dropped", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", "aborted", "failure 2017"},
    };
    std::vector<peers::PeerScript> scripts;
    for (const Case& c : cases) {
        scripts.push_back(peers::respondWith(c.response));
    }
    serve(scripts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectHost();
        ASSERT_NE(host_, nullptr);
        // A weak pointer shows whether the host outlived the reset, which happens only if
        // something but host_ held it.
        const std::weak_ptr<HttpsRequestHost> host = host_;
        // host_ is released inside the first report; run touches host_ only before the wait, and
        // TearDown skips a null host_.
        manager_->onNextReport = [&] { host_.reset(); };
        const auto caller = std::make_shared<ExchangeRecorder>();
        EXPECT_EQ(run(get("/"), caller), c.report);
        // host_ was the last owner: nothing left a strong reference to the host past the report.
        EXPECT_TRUE(host.expired());
        EXPECT_EQ(caller->outcome.substr(0, c.outcome.size()), c.outcome);
    }
}

TEST_F(HttpsRequestHostTest, AnIdleConnectionTheServerClosesIsReportedAtOnce) {
    // The peer closes the connection right after the handshake, so the watch started by startIdle
    // sees it readable.
    connectTo({{peers::PeerAction::close()}});
    ASSERT_NE(host_, nullptr);
    host_->startIdle();
    ASSERT_TRUE(runUntil([&] { return !manager_->events.empty(); }));
    EXPECT_EQ(manager_->events, std::vector<std::string>{"idle closed"});
}

// A kept connection whose idle watch cannot start would go unwatched until the next request, which
// would take whatever the server sent meanwhile for its answer: it is dropped and reported closed at
// once, whether it was just made or has carried an exchange.
TEST_F(HttpsRequestHostTest, AnIdleConnectionThatCannotBeWatchedIsNotKept) {
    // The second connection's script ends at once, and the connection stays open.
    connectTo({{peers::PeerAction::awaitRequest(),
                peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
                peers::PeerAction::awaitRequest()},
               {}});
    // The first connection's script ends waiting for a second request that never comes, so the
    // peer keeps it open until the host drops it.
    ASSERT_NE(host_, nullptr);
    const auto caller = std::make_shared<ExchangeRecorder>();
    EXPECT_EQ(run(get("/"), caller), "done");
    EXPECT_EQ(caller->outcome, "success 200");
    manager_->events.clear();
    // From here every watch fails; startIdle then reports "idle closed" from within the call, so
    // events are checked without running the scheduler.
    scheduler_.refuseWatches = true;
    host_->startIdle();
    EXPECT_EQ(manager_->events, std::vector<std::string>{"idle closed"});
    // The socket is dropped as well as reported.
    EXPECT_EQ(HttpsRequestHostTestPeer::socket(*host_), nullptr);
    ASSERT_TRUE(peer_->waitEnded(1)) << "the connection is still open";
    // The peer received only the one request: nothing went out on the dropped connection.
    EXPECT_EQ(peer_->requestHeads(0).size(), 1u);

    // Watches are allowed again for the connect, then refused again to show that a host which
    // never carried a request is dropped the same way.
    scheduler_.refuseWatches = false;
    connectHost();
    scheduler_.refuseWatches = true;
    host_->startIdle();
    EXPECT_EQ(manager_->events, std::vector<std::string>{"idle closed"});
    EXPECT_EQ(HttpsRequestHostTestPeer::socket(*host_), nullptr);
}

// Before an idle connection is handed a request: whatever the server sent after the last answer (bytes
// or its end) counts as heard, so that it is not taken for the next answer; what a new connection holds
// before its first request does not.
TEST_F(HttpsRequestHostTest, OnlyWhatTheServerSentAfterAnAnswerCountsAsHeardWhileIdle) {
    // Cases: the first connection speaks before any request and is not heard; the second answers
    // and stays quiet; the third and fourth send, after a hold, a stray answer or the connection's
    // end, and are heard.
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    using peers::PeerAction;
    const struct {
        const char* name;
        peers::PeerScript script;
        bool exchangeFirst;
        bool heard;
    } cases[] = {
        {"a new connection the server spoke on first",
         {PeerAction::send(ok), PeerAction::awaitRequest()},
         false,
         false},
        {"after an answer, nothing", {PeerAction::awaitRequest(), PeerAction::send(ok)}, true, false},
        {"after an answer, a stray answer",
         {PeerAction::awaitRequest(), PeerAction::send(ok), PeerAction::hold(), PeerAction::send(ok),
          PeerAction::awaitRequest()},
         true,
         true},
        {"after an answer, the server's end",
         {PeerAction::awaitRequest(), PeerAction::send(ok), PeerAction::hold(), PeerAction::close()},
         true,
         true},
    };
    std::vector<peers::PeerScript> scripts;
    for (const auto& c : cases) {
        scripts.push_back(c.script);
    }
    serve(std::move(scripts));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connectHost();
        ASSERT_NE(host_, nullptr);
        if (c.exchangeFirst) {
            const auto caller = std::make_shared<ExchangeRecorder>();
            EXPECT_EQ(run(get("/"), caller), "done");
            EXPECT_EQ(caller->outcome, "success 200");
        }
        if (c.exchangeFirst && c.heard) {
            // Lets the peer go past its hold, so the stray answer or the close follows the first
            // exchange.
            peer_->release();
        }
        // Until the server's bytes arrived: in the system's buffer, or read on with the end of the
        // handshake.
        const sockets::jscheduler::JSocketPtr& socket = HttpsRequestHostTestPeer::socket(*host_);
        // heardWhileIdle is asked while the host still holds its connection.
        ASSERT_NE(socket, nullptr);
        pollfd readable{socket->getDescriptor(), POLLIN, 0};
        // Waits for the server's bytes only in the cases that sent any (the first and the last
        // two); bytes already taken in with the handshake show in hasUnreadBytes and need no wait.
        if (c.exchangeFirst == c.heard && !socket->hasUnreadBytes()) {
            // poll answers 1 when the descriptor turned readable within kPatienceMs.
            ASSERT_EQ(poll(&readable, 1, static_cast<int>(kPatienceMs)), 1);
        }
        EXPECT_EQ(host_->heardWhileIdle(), c.heard);
        host_->close();
        host_.reset();
    }
}

// A plain loopback pair is handed to the host as if the provider connected it, so the connection
// is not encrypted; the host reports "connected" at once, inside handleConnected.
TEST_F(HttpsRequestHostTest, AConnectionThatIsNotEncryptedCarriesNoRequest) {
    makeHost();
    const sockets::jscheduler::JLoopbackPair plain = sockets::jscheduler::JLoopback::connect();
    host_->handleConnected(plain.client, 0);
    ASSERT_EQ(manager_->events, std::vector<std::string>{"connected"});
    const auto caller = std::make_shared<ExchangeRecorder>();
    // The request fails and the connection ends: "closing" to the manager, 4003 to the caller.
    EXPECT_EQ(run(get("/"), caller), "closing");
    EXPECT_EQ(caller->outcome, "failure 4003");
    // The server end of the pair received nothing of the request.
    EXPECT_EQ(plain.server->getBytesAvailable(), 0u) << "not a byte of the request left";
}

// With bandwidth_ left empty the host makes no stream and puts no throttles on its socket.
TEST_F(HttpsRequestHostTest, WithoutAGrantProviderTheConnectionIsNotThrottled) {
    connectTo({{peers::PeerAction::awaitRequest()}});
    ASSERT_NE(host_, nullptr);
    EXPECT_EQ(HttpsRequestHostTestPeer::bandwidthStream(*host_), nullptr);
    const sockets::jscheduler::JSocketPtr& socket = HttpsRequestHostTestPeer::socket(*host_);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->getOutputThrottle(), nullptr);
    EXPECT_EQ(socket->getInputThrottle(), nullptr);
}

TEST_F(HttpsRequestHostTest,
       AGrantProvidersGrantsReachTheConnectionsThrottlesUntilFifteenIdleSecondsStopThem) {
    const auto grants = std::make_shared<FakeGrantProvider>();
    // The factory is set before connectTo so the host made there gets the stream.
    bandwidth_ = std::make_shared<HttpBandwidthStreamFactory>(grants, 7, 8, 9);
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    connectTo({{peers::PeerAction::awaitRequest(), peers::PeerAction::send(ok),
                peers::PeerAction::awaitRequest(), peers::PeerAction::send(ok)}});
    ASSERT_NE(host_, nullptr);
    const IHttpBandwidthStreamPtr stream = HttpsRequestHostTestPeer::bandwidthStream(*host_);
    ASSERT_NE(stream, nullptr);
    // The stream is already started once the connection is up, before any request.
    EXPECT_TRUE(stream->isStarted());
    // The sending direction registers first (grant 1), then the receiving one (grant 2).
    const std::vector<FakeGrantProvider::Registration> registered = grants->registrations();
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[0].direction, bandwidthapi::BandwidthGrantRequest::kSending);
    EXPECT_EQ(registered[1].direction, bandwidthapi::BandwidthGrantRequest::kReceiving);
    const sockets::jscheduler::JSocketPtr socket = HttpsRequestHostTestPeer::socket(*host_);
    ASSERT_NE(socket, nullptr);
    const sockets::jscheduler::IStreamThrottlePtr output = socket->getOutputThrottle();
    const sockets::jscheduler::IStreamThrottlePtr input = socket->getInputThrottle();
    ASSERT_NE(output, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(allowance(output), HttpsRequestHost::kUnrestricted);
    EXPECT_EQ(allowance(input), HttpsRequestHost::kUnrestricted);

    // Each direction's grant reaches that direction's throttle on the socket, and only that one.
    grants->push(2, {80});
    // Grant 2 is the receiving direction's, so only the input throttle changes; the tests expect
    // the allowance to be 125 times the granted units, 80 to 10000 here and 160 to 20000 below, as
    // 880 to 110000 in the next test.
    ASSERT_TRUE(runUntil([&] { return allowance(input) == 10000; }));
    EXPECT_EQ(allowance(output), HttpsRequestHost::kUnrestricted);
    grants->push(1, {160});
    ASSERT_TRUE(runUntil([&] { return allowance(output) == 20000; }));

    const auto first = std::make_shared<ExchangeRecorder>();
    EXPECT_EQ(run(get("/a"), first), "done");
    EXPECT_EQ(first->outcome, "success 200");

    // Idle, the stream keeps its registrations for 15 s, then lets them go and the throttles open.
    host_->startIdle();
    // One millisecond short of kBandwidthReleaseMs the stream is still started and nothing has
    // been released.
    clock_->advance(HttpsRequestHost::kBandwidthReleaseMs - 1);
    // runOnce(0) runs what is due without waiting.
    scheduler_.runOnce(0);
    EXPECT_TRUE(stream->isStarted());
    EXPECT_TRUE(grants->released().empty());
    clock_->advance(1);
    // The last millisecond makes the release due: both registrations, 1 and 2, are let go.
    ASSERT_TRUE(runUntil([&] { return !stream->isStarted(); }));
    EXPECT_EQ(grants->released(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(allowance(output), HttpsRequestHost::kUnrestricted);
    EXPECT_EQ(allowance(input), HttpsRequestHost::kUnrestricted);

    // The next request registers both directions again.
    host_->stopIdle();
    const auto second = std::make_shared<ExchangeRecorder>();
    EXPECT_EQ(run(get("/b"), second), "done");
    EXPECT_EQ(second->outcome, "success 200");
    EXPECT_TRUE(stream->isStarted());
    // The two first registrations plus the two made again for the second request.
    EXPECT_EQ(grants->registrations().size(), 4u);
}

TEST_F(HttpsRequestHostTest, GrantsOfAbout100KBASecondLetA300KiBResponseFinishOnlyAfterTwoThrottlePeriods) {
    // 880 units are 110000 bytes a second: two periods' worth falls short of the body alone, three
    // cover it with the head, the TLS records' overhead and any session tickets.
    constexpr uint32_t kGrant = 880;
    // 880 times 125; two periods give 220000 bytes, short of the 307200-byte body, three give
    // 330000, enough for it with the head and TLS overhead.
    constexpr uint64_t kQuota = 110000;
    // The provider grants kGrant in every period; the trailing zeros are passed to the factory as
    // they stand.
    bandwidth_ = std::make_shared<HttpBandwidthStreamFactory>(
        std::make_shared<TokenBucketGrantProvider>(kGrant), 0, 0, 0);
    const std::string body(300 * 1024, 'b');
    connectTo({{peers::PeerAction::awaitRequest(),
                peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                        "\r\n\r\n" + body)}});
    ASSERT_NE(host_, nullptr);
    const sockets::jscheduler::JSocketPtr socket = HttpsRequestHostTestPeer::socket(*host_);
    ASSERT_NE(socket, nullptr);
    const sockets::jscheduler::IStreamThrottlePtr input = socket->getInputThrottle();
    ASSERT_NE(input, nullptr);
    // The first grant must reach the input throttle before the request goes out, or the first
    // period would not be counted with its quota.
    ASSERT_TRUE(runUntil([&] { return allowance(input) == kQuota; })) << "the grant reaches the throttle";

    const auto caller = std::make_shared<ExchangeRecorder>();
    // The request is assigned without run, since the loop below must move the clock between
    // periods before any report comes.
    host_->assignRequest(std::make_shared<HttpsExchangeRequest>(
        get("/large"), nullptr, kPatienceMs, jar_, caller, sockets::jscheduler::ISchedulerClock::uptime(),
        HttpResponseBodyCollector::kDefaultBodyLimit));
    const auto finished = [&] { return !manager_->events.empty(); };
    uint32_t periods = 0;
    for (;;) {
        // Reading goes on until the response is whole or the period's quota is used up.
        ASSERT_TRUE(runUntil([&] { return finished() || !input->isOpen(); }));
        if (finished()) {
            break;
        }
        // Past three periods the throttle would be letting through less than granted.
        ASSERT_LT(periods, 3u) << "three periods' quota covers the response";
        // Moving the fake clock by one throttle period makes the throttle's release task due.
        clock_->advance(sockets::jscheduler::JStreamThrottle::kPeriodMs);
        // This pass runs the throttle's due release task: the next period begins.
        scheduler_.runOnce(0);
        ++periods;
    }
    // Two moves of the clock mean the response finished in the third period, as 220000 bytes do
    // not cover it and 330000 do.
    EXPECT_EQ(periods, 2u);
    EXPECT_EQ(manager_->events, std::vector<std::string>{"done"});
    // The caller hears of the whole body only once its notify task runs.
    scheduler_.runNotifyTasks();
    EXPECT_EQ(caller->outcome, "success 200");
    EXPECT_EQ(caller->body.size(), body.size());
}

}  // namespace
}  // namespace comm::http
