#include "comm/http/HttpsExchangeProvider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/testing/HttpSessionTestPeer.h"
#include "comm/http/testing/HttpsPeerTest.h"
#include "comm/http/testing/HttpsProviderRig.h"
#include "comm/http/testing/RecordingDownloadListener.h"
#include "comm/http/testing/RecordingExchangeListener.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/core/QDResultCode.h"
#include "tests/support/TestCertificates.h"

namespace comm::http {
namespace {

using ::testing::StartsWith;
using Listener = RecordingExchangeListener;

constexpr uint32_t kTimeoutMs = 20000;
const std::string kShutDown = "failure 2035 HTTP server agent shut down";
const std::string kTimedOut = "failure 4002 Timed out wating for connection to host";

// The first line of a request head.
std::string requestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

// The value of a header of a request head; empty when it has none.
std::string headerOf(const std::string& head, const std::string& name) {
    const std::string key = "\r\n" + name + ": ";
    const size_t at = head.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + key.size();
    return head.substr(start, head.find("\r\n", start) - start);
}

// The rig's session, and a scripted peer serving its HTTPS connections.
class HttpsExchangeProviderTest : public HttpsPeerTest {
protected:
    // A GET of uri through provider, reported to listener.
    static IHttpExchangePtr start(const IHttpExchangeProviderPtr& provider, const char* uri,
                                  const std::shared_ptr<Listener>& listener, bool useCookies = false) {
        IHttpExchangePtr exchange;
        EXPECT_EQ(provider
                      ->createExchange(HttpsProviderRig::get(uri), nullptr, kTimeoutMs, useCookies, listener,
                                       exchange)
                      .getCode(),
                  2000u);
        EXPECT_NE(exchange, nullptr);
        return exchange;
    }
    // What the listener of a GET of uri with a timeout of 1000 ms heard once the session's first idle
    // run, a whole period later and so well past the timeout, checked the wait.
    std::vector<std::string> heardAfterItsWait(const IHttpExchangeProviderPtr& provider, const char* uri) {
        const auto listener = std::make_shared<Listener>();
        IHttpExchangePtr exchange;
        EXPECT_EQ(
            provider->createExchange(HttpsProviderRig::get(uri), nullptr, 1000, false, listener, exchange)
                .getCode(),
            2000u);
        EXPECT_TRUE(rig_.advance(HttpSession::kIdlePeriodMs));
        EXPECT_TRUE(listener->waitFor(1));
        return listener->heard();
    }
    int64_t agentUsers() { return HttpSessionTestPeer::agentUsers(rig_.session(), rig_.servers()); }
};

TEST_F(HttpsExchangeProviderTest, ExchangesShareOneConnectionAndCarryTheSessionsCookiesOnlyWhenAsked) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    serve({{peers::PeerAction::awaitRequest(),
            peers::PeerAction::send(
                "HTTP/1.1 200 OK\r\nSet-Cookie: sid=7; Path=/login\r\nContent-Length: 5\r\n\r\n"
                "hello"),
            peers::PeerAction::awaitRequest(), peers::PeerAction::send(ok), peers::PeerAction::awaitRequest(),
            peers::PeerAction::send(ok)}});
    const IHttpExchangeProviderPtr provider = rig_.makeProvider();
    ASSERT_NE(provider, nullptr);
    struct Step {
        const char* uri;
        bool useCookies;
        const char* heard;
        const char* body;
        const char* cookie;  // the Cookie header the peer got
    };
    const Step steps[] = {
        {"/login?first", true, "success 200", "hello", ""},
        {"/login", true, "success 200", "ok", "sid=7"},
        {"/login", false, "success 200", "ok", ""},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(steps[i].uri);
        const auto listener = std::make_shared<Listener>();
        const IHttpExchangePtr exchange = start(provider, steps[i].uri, listener, steps[i].useCookies);
        ASSERT_TRUE(listener->waitFor(1));
        EXPECT_EQ(listener->heard(), std::vector<std::string>{steps[i].heard});
        EXPECT_EQ(listener->bodies(), std::vector<std::string>{steps[i].body});
        EXPECT_NE(listener->threads().front(), std::this_thread::get_id());
        ASSERT_EQ(peer_->requestHeads(0).size(), i + 1);
        EXPECT_EQ(headerOf(peer_->requestHeads(0)[i], "Cookie"), steps[i].cookie);
    }
    EXPECT_EQ(requestLine(peer_->requestHeads(0)[0]), "GET /login?first HTTP/1.1");
    EXPECT_EQ(headerOf(peer_->requestHeads(0)[0], "Host"), "server.test");
}

// A caller that makes its next exchange from inside the outcome of the last one finds the connection
// idle again: every exchange runs on the one connection, however the outcome and the host's report to
// its manager meet on the scheduler thread.
TEST_F(HttpsExchangeProviderTest, AnExchangeMadeFromInsideTheLastOnesOutcomeRunsOnItsConnection) {
    constexpr size_t kExchanges = 20;
    peers::PeerScript script;
    for (size_t i = 0; i < kExchanges; ++i) {
        script.push_back(peers::PeerAction::awaitRequest());
        script.push_back(peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    }
    // A second connection would find no script and be closed at once.
    serve({script});
    const IHttpExchangeProviderPtr provider = rig_.makeProvider();
    ASSERT_NE(provider, nullptr);
    class Chaining : public Listener {
    public:
        explicit Chaining(IHttpExchangeProviderPtr provider) : provider_(std::move(provider)) {}
        QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) override {
            // The handle may go at once: the exchange runs on and is heard.
            if (++heard_ < kExchanges) {
                static_cast<void>(start(provider_, "/next", self.lock()));
            }
            return Listener::onExchangeSuccess(response, body);
        }
        std::weak_ptr<Chaining> self;

    private:
        const IHttpExchangeProviderPtr provider_;
        size_t heard_ = 0;  // on the Notify worker only
    };
    const auto chaining = std::make_shared<Chaining>(provider);
    chaining->self = chaining;
    const IHttpExchangePtr first = start(provider, "/first", chaining);
    ASSERT_TRUE(chaining->waitFor(kExchanges));
    EXPECT_EQ(chaining->heard(), std::vector<std::string>(kExchanges, "success 200"));
    EXPECT_EQ(peer_->requestHeads(0).size(), kExchanges);
    EXPECT_TRUE(peer_->requestHeads(1).empty());
}

// Nothing the server sends after an answer, on a connection kept for the next request, is taken for
// the next answer, wherever it waits: what comes while the connection idles ends it through the
// idle watch (an answer, a close notification, a reset), and what the TLS layer already holds when
// the exchange completes ends it then: records decoded from the read that ended the body, or the
// start of a record whose rest has not come (its first byte, its header alone, all but its last byte),
// which the server completes only if a request comes. A connection on which the TLS layer wrote a
// record by itself, outside the session's writes, ends too, and that record leaves at once and in
// its place among the connection's records, so that the server reads it (each record carries its
// place in the stream): the refusal of a request for a new handshake in the same write as the
// answer, behind it or before it, or behind a body longer than the read-ahead (this server ends the
// connection over the refusal); the fatal alert over a damaged record. A close notification is
// answered with nothing, and a request for a new handshake that comes while the connection idles is
// never read.
TEST_F(HttpsExchangeProviderTest, NothingSentAfterAnAnswerIsTakenForTheNextOne) {
    using peers::PeerAction;
    using Extra = PeerAction::TlsExtra;
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const std::string stray = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray";
    const std::string timeout = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\n\r\n";
    const std::string longBody = bodyOf(5000);
    // The server sends late: once the caller heard the answer and its connection idles.
    const auto late = [&](const PeerAction& then) {
        return std::vector<PeerAction>{PeerAction::send(ok), PeerAction::hold(), then};
    };
    const std::string longAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + longBody;
    const std::vector<std::string> refused{"warning no renegotiation"};
    const struct {
        const char* what;
        std::vector<PeerAction> answer;     // after the first request
        std::string body;                   // of the first answer
        std::vector<std::string> alerts{};  // what the server read from the client on the connection
    } cases[] = {
        {"a late 200 while idle", late(PeerAction::send(stray)), "ok"},
        {"a late 408 that closes, while idle", late(PeerAction::send(timeout)), "ok"},
        {"a close notification while idle", late(PeerAction::shutdownWrite()), "ok"},
        {"a reset while idle", late(PeerAction::reset()), "ok"},
        {"in the record that ends a body longer than the read-ahead",
         {PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + longBody + stray)},
         longBody},
        {"a whole record in the read that ends the body", {PeerAction::sendCut({ok, stray}, 1000)}, "ok"},
        {"a record's first byte in the read that ends the body", {PeerAction::sendCut({ok, stray}, 1)}, "ok"},
        {"a record's header alone", {PeerAction::sendCut({ok, stray}, 5)}, "ok"},
        {"a record's first ten bytes", {PeerAction::sendCut({ok, stray}, 10)}, "ok"},
        {"a record but its last byte", {PeerAction::sendCut({ok, stray}, -1)}, "ok"},
        {"a 408 record but its last byte", {PeerAction::sendCut({ok, timeout}, -1)}, "ok"},
        {"a handshake request behind the answer",
         {PeerAction::sendBeside(ok, Extra::HandshakeRequest)},
         "ok",
         refused},
        {"a handshake request before the answer",
         {PeerAction::sendBeside(ok, Extra::HandshakeRequest, true)},
         "ok",
         refused},
        {"a handshake request behind a body longer than the read-ahead",
         {PeerAction::sendBeside(longAnswer, Extra::HandshakeRequest)},
         longBody,
         refused},
        {"a handshake request while idle", late(PeerAction::sendBeside("", Extra::HandshakeRequest)), "ok"},
        {"a damaged record behind the answer",
         {PeerAction::sendBeside(ok, Extra::DamagedRecord)},
         "ok",
         {"fatal bad record mac"}},
        {"a close notification behind the answer", {PeerAction::sendBeside(ok, Extra::CloseNotify)}, "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peers::PeerScript first{PeerAction::awaitRequest()};
        first.insert(first.end(), c.answer.begin(), c.answer.end());
        // The script ends when the client leaves the connection; a request sent on it completes a
        // record cut.
        first.push_back(PeerAction::awaitRequest());
        first.push_back(PeerAction::sendRest());
        serveAnew({first, peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond")});
        const IHttpExchangeProviderPtr provider = rig_.makeProvider();
        ASSERT_NE(provider, nullptr);
        const auto listener = std::make_shared<Listener>();
        const IHttpExchangePtr exchange = start(provider, "/first", listener);
        ASSERT_TRUE(listener->waitFor(1));
        EXPECT_EQ(listener->heard(), std::vector<std::string>{"success 200"});
        EXPECT_EQ(listener->bodies(), std::vector<std::string>{c.body});
        // A late answer goes once the connection is listed idle and watched, which follows the
        // hand-over of the outcome; the other scripts hold nothing.
        ASSERT_TRUE(rig_.settle());
        peer_->release();
        if (!peer_->waitEnded(1)) {
            ADD_FAILURE() << "the connection holding the bytes was kept";
            continue;
        }
        // A reset ends the server's side at once: the session hears it at its next look at the sockets,
        // which comes before the tasks posted from now on run.
        ASSERT_TRUE(rig_.settle());

        const auto next = std::make_shared<Listener>();
        const IHttpExchangePtr second = start(provider, "/second", next);
        ASSERT_TRUE(next->waitFor(1));
        EXPECT_EQ(next->heard(), std::vector<std::string>{"success 200"});
        EXPECT_EQ(next->bodies(), std::vector<std::string>{"second"});
        EXPECT_EQ(peer_->requestHeads(0).size(), 1u);
        ASSERT_EQ(peer_->requestHeads(1).size(), 1u);
        EXPECT_EQ(requestLine(peer_->requestHeads(1)[0]), "GET /second HTTP/1.1");
        EXPECT_EQ(peer_->alertsReceived(0), c.alerts);
    }
}

TEST_F(HttpsExchangeProviderTest, ARefusedRequestIsNeitherQueuedNorReported) {
    serve({peers::respondWith("HTTP/1.1 204 No Content\r\n\r\n")});
    const IHttpExchangeProviderPtr provider = rig_.makeProvider();
    ASSERT_NE(provider, nullptr);
    const auto refused = std::make_shared<Listener>();
    struct Case {
        const char* what;
        HttpRequest request;
        IHttpBodyUploadPtr body;
        IHttpExchangeListenerPtr listener;
        std::string text;
    };
    HttpRequest post = HttpsProviderRig::get("/");
    post.method = 1;
    HttpRequest method7 = HttpsProviderRig::get("/");
    method7.method = 7;
    const Case cases[] = {
        {"method 7", method7, nullptr, refused, "Invalid HTTP method at "},
        {"POST of no bytes", post, memoryUpload(""), refused,
         "Parameter check \"( ::_isQDResultError(qdRes) ) || (bodySize > 0)\" failed at "},
        {"no listener", HttpsProviderRig::get("/"), nullptr, nullptr,
         "Parameter check \"listener != nullptr\" failed at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IHttpExchangePtr exchange;
        const QDResult created =
            provider->createExchange(c.request, c.body, kTimeoutMs, false, c.listener, exchange);
        EXPECT_EQ(created.getCode(), QDError::eBadParameter);
        EXPECT_THAT(created.getText(), ::testing::HasSubstr(c.text));
        EXPECT_EQ(exchange, nullptr);
    }
    // The one request the peer gets is the valid one after them.
    const auto listener = std::make_shared<Listener>();
    const IHttpExchangePtr exchange = start(provider, "/valid", listener);
    ASSERT_TRUE(listener->waitFor(1));
    EXPECT_EQ(listener->heard(), std::vector<std::string>{"success 204"});
    ASSERT_EQ(peer_->requestHeads(0).size(), 1u);
    EXPECT_EQ(requestLine(peer_->requestHeads(0)[0]), "GET /valid HTTP/1.1");
    EXPECT_TRUE(refused->heard().empty());
}

TEST_F(HttpsExchangeProviderTest, TheFactoryMakesEveryKindOfProviderOnlyForALiveSessionOfThisLayer) {
    rig_.directTo(443);
    HttpsIoProviderFactory factory;
    EXPECT_EQ(factory.createUnsupportedProvider().getCode(), QDError::eNotImplemented);
    IHttpExchangeProviderPtr provider;
    IHttpFileDownloadProviderPtr file;
    IHttpPushStreamDownloadProviderPtr stream;
    struct Kind {
        const char* name;
        std::function<QDResult(const IHttpSessionOpaquePtr&)> make;
        std::function<bool()> made;
    };
    const Kind kinds[] = {
        {"exchange",
         [&](const IHttpSessionOpaquePtr& session) {
             return factory.createExchangeProvider(session, rig_.servers(), provider);
         },
         [&] { return provider != nullptr; }},
        {"file download",
         [&](const IHttpSessionOpaquePtr& session) {
             return factory.createFileDownloadProvider(session, rig_.servers(), file);
         },
         [&] { return file != nullptr; }},
        {"push-stream download",
         [&](const IHttpSessionOpaquePtr& session) {
             return factory.createPushStreamDownloadProvider(session, rig_.servers(), stream);
         },
         [&] { return stream != nullptr; }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(kind.make(nullptr).getCode(), QDError::eBadParameter);
        EXPECT_FALSE(kind.made());
        EXPECT_EQ(kind.make(rig_.handle()).getCode(), QDError::eNoError);
        EXPECT_TRUE(kind.made());
    }
    // Each provider reserves the agent.
    EXPECT_EQ(agentUsers(), 3);
    provider.reset();
    file.reset();
    stream.reset();

    EXPECT_EQ(rig_.handle()->shutdown().getCode(), QDError::eNoError);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QDResult afterShutdown = kind.make(rig_.handle());
        EXPECT_EQ(afterShutdown.getCode(), QDError::eBadState);
        EXPECT_THAT(afterShutdown.getText(),
                    ::testing::HasSubstr("Parameter check \"!_isShutdown\" failed at "));
        EXPECT_FALSE(kind.made());
    }
    EXPECT_EQ(agentUsers(), -1);
}

// A provider made while the session lived may be asked after its end (a request whose address
// parsed just before): the agent is shut down and its scheduler gone, so the request is refused at
// once rather than queued where nothing would ever answer it.
TEST_F(HttpsExchangeProviderTest, EveryKindOfProviderMadeBeforeTheSessionEndedRefusesRequestsAfterIt) {
    directToRefusingPort();
    HttpsIoProviderFactory factory;
    IHttpExchangeProviderPtr exchanges;
    IHttpFileDownloadProviderPtr files;
    IHttpPushStreamDownloadProviderPtr streams;
    ASSERT_EQ(factory.createExchangeProvider(rig_.handle(), rig_.servers(), exchanges).getCode(), 2000u);
    ASSERT_EQ(factory.createFileDownloadProvider(rig_.handle(), rig_.servers(), files).getCode(), 2000u);
    ASSERT_EQ(factory.createPushStreamDownloadProvider(rig_.handle(), rig_.servers(), streams).getCode(),
              2000u);
    ASSERT_EQ(rig_.handle()->shutdown().getCode(), QDError::eNoError);

    const auto exchangeListener = std::make_shared<Listener>();
    const auto downloadListener = std::make_shared<RecordingDownloadListener>();
    IHttpExchangePtr exchange;
    IHttpFileDownloadPtr file;
    IHttpPushStreamDownloadPtr stream;
    const HttpRequest get = HttpsProviderRig::get("/late");
    struct Kind {
        const char* name;
        std::function<QDResult()> create;
        std::function<bool()> handedOut;
    };
    const Kind kinds[] = {
        {"exchange",
         [&] {
             return exchanges->createExchange(get, nullptr, kTimeoutMs, false, exchangeListener, exchange);
         },
         [&] { return exchange != nullptr; }},
        {"file download",
         [&] {
             // Never opened: a refused download writes nothing.
             return files->createFileDownload(get, nullptr, kTimeoutMs, false, QDString("never-written"),
                                              downloadListener, file);
         },
         [&] { return file != nullptr; }},
        {"push-stream download",
         [&] {
             return streams->createPushStreamDownload(get, nullptr, kTimeoutMs, false, downloadListener,
                                                      stream);
         },
         [&] { return stream != nullptr; }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QDResult refused = kind.create();
        EXPECT_EQ(refused.getCode(), QDError::eBadState);
        EXPECT_THAT(refused.getText(), ::testing::HasSubstr("HTTP server agent shut down"));
        EXPECT_FALSE(kind.handedOut());
    }
    EXPECT_TRUE(exchangeListener->heard().empty());
    EXPECT_TRUE(downloadListener->heard().empty());
}

TEST_F(HttpsExchangeProviderTest, TheAgentStaysReservedUntilTheProviderAndEveryHandleAreGone) {
    directToRefusingPort();
    IHttpExchangeProviderPtr provider = rig_.makeProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(agentUsers(), 1);
    IHttpExchangeProviderPtr second = rig_.makeProvider();
    EXPECT_EQ(agentUsers(), 2);
    second.reset();
    EXPECT_EQ(agentUsers(), 1);

    const auto listener = std::make_shared<Listener>();
    IHttpExchangePtr exchange = start(provider, "/", listener);
    provider.reset();
    EXPECT_EQ(agentUsers(), 1);
    EXPECT_EQ(exchange->cancel().getCode(), QDError::eNoError);
    exchange.reset();
    EXPECT_EQ(agentUsers(), 0);
}

TEST_F(HttpsExchangeProviderTest,
       AnExchangeToAClosedPortFailsWith4002OnceItsTimeoutPassedOnTheSessionsClock) {
    directToRefusingPort();
    const IHttpExchangeProviderPtr provider = rig_.makeProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(heardAfterItsWait(provider, "/"), std::vector<std::string>{kTimedOut});
}

// Every exchange a session still carries hears of its end, running or queued; a cancelled one
// does not.
TEST_F(HttpsExchangeProviderTest, ExchangesStillCarriedWhenTheSessionEndsHearItOnceUnlessCancelled) {
    // The first connection takes the request and never answers; further ones are refused.
    serve({{peers::PeerAction::awaitRequest()}});
    const IHttpExchangeProviderPtr provider = rig_.makeProvider();
    ASSERT_NE(provider, nullptr);
    const auto running = std::make_shared<Listener>();
    const IHttpExchangePtr runningExchange = start(provider, "/running", running);
    ASSERT_TRUE(peer_->waitDone());
    const auto queued = std::make_shared<Listener>();
    const IHttpExchangePtr queuedExchange = start(provider, "/queued", queued);
    const auto cancelled = std::make_shared<Listener>();
    const IHttpExchangePtr cancelledExchange = start(provider, "/cancelled", cancelled);
    EXPECT_EQ(cancelledExchange->cancel().getCode(), QDError::eNoError);

    // From the test's thread the shutdown returns once the notifications handed over ran.
    rig_.handle().reset();
    EXPECT_EQ(running->heard(), std::vector<std::string>{kShutDown});
    EXPECT_EQ(queued->heard(), std::vector<std::string>{kShutDown});
    EXPECT_TRUE(cancelled->heard().empty());
    EXPECT_EQ(peer_->requestHeads(0).size(), 1u);
}

// The imitation TLS of some networks encrypts nothing: with only its factory installed, no HTTPS
// connection is made, so nothing of the exchange reaches the server, and it fails once it waited.
TEST_F(HttpsExchangeProviderTest, WithOnlyImitationTlsTheServerGetsNoByteAndTheExchangeFailsAfterItsWait) {
    rig_.close();
    rig_.open(sockets::jinet::testing::JTlsInetInstance::Tls::eImitationOnly);
    // Anything received would be a hello or the request.
    serve({{peers::PeerAction::awaitBytes(1)}}, false);
    const IHttpExchangeProviderPtr provider = rig_.makeProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(heardAfterItsWait(provider, "/secret"), std::vector<std::string>{kTimedOut});
    EXPECT_EQ(peer_->received(0), "");
}

}  // namespace
}  // namespace comm::http
