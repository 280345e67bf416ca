// Socket providers made through the network service's entry points, connecting to real peers on
// loopback by the connection specs of scripted connection-spec providers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JRecordingConnectListener.h"
#include "sockets/jinet/connect/testing/JRecordingExchangeListener.h"
#include "sockets/jinet/connect/testing/JTlsInetInstance.h"
#include "sockets/jinet/interface/JFfoSocketProviderCreator.h"
#include "sockets/jinet/interface/JHttpExchangeProviderCreator.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/JWebSocketSocketProviderCreator.h"
#include "sockets/jinet/interface/testing/JScriptedSpecProviderCreator.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JRefusingPort.h"
#include "tests/integration/ProxyCredentials.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TinyproxyProcess.h"
#include "tests/support/WebSocketServerProcess.h"

namespace qdtest {
namespace {

using sockets::jinet::IConnectionSpecProviderCreator;
using sockets::jinet::ISocketConnectorPtr;
using sockets::jinet::JConnectionSpec;
using sockets::jinet::JConnectionSpecPtr;
using sockets::jinet::TAddressList;
namespace JInetInterface = sockets::jinet::JInetInterface;
using SpecCreator = sockets::jinet::testing::JScriptedSpecProviderCreator;

constexpr uint32_t kProviderTimeoutMs = 20000;
constexpr char kProviderTlsHost[] = "server.test";

// Returns a new spec each call, so a caller may change fields such as type or proxy (as the
// Tinyproxy test does) without touching specs handed to other creators.
JConnectionSpecPtr directSpec(uint32_t protocol, uint16_t port) {
    auto spec = std::make_shared<JConnectionSpec>();
    spec->type = sockets::jinet::eConnectionDirect;
    spec->protocol = protocol;
    spec->port = port;
    return spec;
}

// Keeps the header count of each handshake response it hears, so a test can check how many
// responses came and that each was reported once.
class HandshakeRecorder : public sockets::jinet::IWebSocketHandshakeAdvisoryListener {
public:
    void handleHandshakeResponse(const sockets::jhttp::JHttpHeaderList& headers) override {
        responses.push_back(headers.size());
    }
    std::vector<size_t> responses;
};

// Records like its base, reads the body as it comes, and drops its exchange as soon as it hears
// the given event ("head", "data" or "completed").
class DroppingExchangeListener : public sockets::jinet::testing::JRecordingExchangeListener {
public:
    // dropAt compares at_ with "head", "data" and "completed"; any other text never drops the
    // exchange.
    explicit DroppingExchangeListener(std::string at) : at_(std::move(at)) {}
    void handleResponseHead(uint32_t status, const QDString& reason,
                            const sockets::jhttp::JHttpHeaderList& headers) override {
        JRecordingExchangeListener::handleResponseHead(status, reason, headers);
        dropAt("head");
    }
    // The base records the event first; the body is then drained in 64-byte reads for as long as
    // the exchange is held, a read returns 2000 and it yields bytes, and only after that may the
    // "data" drop happen.
    void handleBodyDataAvailable() override {
        JRecordingExchangeListener::handleBodyDataAvailable();
        uint8_t buffer[64];
        uint64_t got = 0;
        while (exchange != nullptr && exchange->readBody(buffer, sizeof(buffer), &got).getCode() == 2000u &&
               got != 0) {
        }
        dropAt("data");
    }
    void handleExchangeCompleted() override {
        JRecordingExchangeListener::handleExchangeCompleted();
        dropAt("completed");
    }
    // Filled as the out parameter of the provider's exchange call, so that resetting it from
    // inside a report lets go of the exchange while that report is still running.
    sockets::jinet::IHttpExchangePtr exchange;

private:
    // The reset runs inside the listener callback itself, which is the case the dropping test
    // exercises.
    void dropAt(const char* event) {
        if (at_ == event) {
            exchange.reset();
        }
    }
    const std::string at_;
};

// A network instance of the entry points with a configuration, the address resolver and the TLS
// connector factory; the test adds the creators.
class SocketProvidersTest : public ::testing::Test {
protected:
    // A failed open is fatal for the test; TearDown closes the instance whether or not the open
    // succeeded.
    void SetUp() override { ASSERT_EQ(inet_.open().getCode(), 2000u); }
    void TearDown() override { inet_.close(); }

    void install(const sockets::jinet::IJInetServicePtr& service) {
        ASSERT_EQ(inet_.install(service).getCode(), 2000u);
    }
    // A simple socket provider to 127.0.0.2 at port, whose connection specs come from the one provider that
    // specCreator makes; empty when it cannot be made.
    sockets::jinet::ISimpleSocketProviderPtr simpleProvider(const std::shared_ptr<SpecCreator>& specCreator,
                                                            uint16_t port) {
        // The spec creator is installed before the FFO creator, so that it is already there when
        // createFfoSocketProvider makes the provider and its one spec provider.
        install(specCreator);
        install(std::make_shared<sockets::jinet::JFfoSocketProviderCreator>());
        sockets::jinet::ISimpleSocketProviderPtr provider;
        EXPECT_EQ(JInetInterface::createFfoSocketProvider(inet_.id(), QDString("127.0.0.2"), QDString(),
                                                          {port}, provider)
                      .getCode(),
                  2000u);
        // EXPECT rather than ASSERT, so that the helper can still return; any count other than one
        // yields an empty pointer, which the caller's ASSERT_NE then catches.
        EXPECT_EQ(specCreator->made.size(), 1u);
        return specCreator->made.size() == 1 ? provider : nullptr;
    }
    // Runs the scheduler until done holds, for the test's time at most.
    bool runUntil(const std::function<bool()>& done) {
        // Checks done before each 10 ms pass and stops at kProviderTimeoutMs / 10 passes (2000
        // with 20000 ms); the final done() call lets a condition met during the last pass still
        // count.
        for (uint32_t pass = 0; pass < kProviderTimeoutMs / 10 && !done(); ++pass) {
            scheduler_.runOnce(10);
        }
        return done();
    }

    sockets::jscheduler::JScheduler scheduler_;
    sockets::jinet::testing::JTlsInetInstance inet_;
    // One connect listener serves the whole test, so tests with several rounds clear its events
    // before each round.
    const std::shared_ptr<sockets::jinet::testing::JRecordingConnectListener> listener_ =
        std::make_shared<sockets::jinet::testing::JRecordingConnectListener>();
};

TEST_F(SocketProvidersTest, HttpsOverThreeAddressesReachesTheLiveOneAndGoesStraightThereNextTime) {
    OpensslTlsServer server;
    ASSERT_TRUE(server.start(*TestCertificateSet::instance().leaf,
                             {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2", "-www"}))
        << server.process().output();
    sockets::jinet::JInetProtocolHttps https;
    // HTTPS connections of this instance are sent to the TLS server's port, and the provider is
    // given three addresses, each with the test host name and that port.
    ASSERT_EQ(inet_.installHttpsProviders(&https, server.port()).getCode(), 2000u);
    sockets::jinet::IHttpsSocketProviderPtr provider;
    ASSERT_EQ(JInetInterface::createHttpsSocketProvider(
                  inet_.id(), {"127.0.0.2", "127.0.0.3", "127.0.0.1"},
                  {kProviderTlsHost, kProviderTlsHost, kProviderTlsHost}, {server.port()}, provider)
                  .getCode(),
              2000u);
    // Both rounds run on the same provider, so the second round is made after whatever the
    // provider learned from the first; each round must yield the same single event.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the whole list" : "the last good address");
        listener_->events.clear();
        ISocketConnectorPtr connector;
        ASSERT_EQ(
            provider->connectToServer(&scheduler_, kProviderTimeoutMs, listener_, connector, -1).getCode(),
            2000u);
        ASSERT_TRUE(runUntil([&] { return !listener_->events.empty(); }));
        EXPECT_EQ(listener_->events, std::vector<std::string>{"connected 2"});
        ASSERT_NE(listener_->socket, nullptr);
        EXPECT_EQ(listener_->socket->getFlags(), 0x11u);
        // Each round's socket is closed before the next round connects.
        listener_->socket->close();
    }
}

TEST_F(SocketProvidersTest, WebSocketProviderHandsOutAHandshakedSocket) {
    WebSocketServerProcess server;
    ASSERT_TRUE(server.start()) << server.process().output();
    sockets::jinet::JInetProtocolHttp http;
    install(
        std::make_shared<SpecCreator>(106, &http, directSpec(sockets::jinet::eProtocolHttp, server.port())));
    install(std::make_shared<sockets::jinet::JWebSocketSocketProviderCreator>());
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    sockets::jinet::IWebSocketSocketProviderPtr provider;
    ASSERT_EQ(JInetInterface::createWebSocketSocketProvider(inet_.id(), {"127.0.0.1"}, {}, {server.port()},
                                                            QDString(host.c_str()), QDString("/echo"),
                                                            QDString(), {}, true, false, provider)
                  .getCode(),
              2000u);
    const auto handshake = std::make_shared<HandshakeRecorder>();
    ISocketConnectorPtr connector;
    // The handshake recorder goes in next to the connect listener; after the connect it must have
    // heard exactly one handshake response.
    ASSERT_EQ(provider->connectToServer(&scheduler_, kProviderTimeoutMs, listener_, handshake, connector, -1)
                  .getCode(),
              2000u);
    ASSERT_TRUE(runUntil([&] { return !listener_->events.empty(); }));
    EXPECT_EQ(listener_->events, std::vector<std::string>{"connected 0"});
    ASSERT_NE(listener_->socket, nullptr);
    EXPECT_EQ(listener_->socket->getFlags(), 0x41u);
    EXPECT_EQ(handshake->responses.size(), 1u);
    listener_->socket->close();
}

TEST_F(SocketProvidersTest, ASimpleConnectMeetingARefusedPortAsksAgainWithTheFlagAndConnectsInTime) {
    // A live port on 127.0.0.2, and one held there without a listener, so that it refuses.
    sockets::jscheduler::JSocket live;
    ASSERT_EQ(live.createIPv4(true).getCode(), 2000u);
    ASSERT_EQ(live.bind("127.0.0.2", 0).getCode(), 2000u);
    ASSERT_EQ(live.listen(4).getCode(), 2000u);
    // Reads the port a socket is bound to through getsockname and turns it from network to host
    // byte order with ntohs.
    const auto portOf = [](const sockets::jscheduler::JSocket& socket) {
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        EXPECT_EQ(::getsockname(socket.getDescriptor(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
        return ntohs(bound.sin_port);
    };
    const sockets::jscheduler::JRefusingPort refusing(0x7F000002);
    ASSERT_NE(refusing.port, 0);
    sockets::jinet::JInetProtocolHttp http;
    // No spec is given up front, so each spec request waits until the test answers it by hand,
    // which lets the test choose the refused port first and the live one second.
    const auto specCreator = std::make_shared<SpecCreator>(101, &http, nullptr);
    const sockets::jinet::ISimpleSocketProviderPtr provider = simpleProvider(specCreator, portOf(live));
    ASSERT_NE(provider, nullptr);
    // A reference to the provider the creator made; it stays valid while specCreator holds it in
    // made.
    const auto& specProvider = *specCreator->made.front();
    ISocketConnectorPtr connector;
    ASSERT_EQ(provider->connectAsync(&scheduler_, kProviderTimeoutMs, listener_, connector).getCode(), 2000u);
    ASSERT_TRUE(specCreator->made.front()->answer(directSpec(sockets::jinet::eProtocolHttp, refusing.port)));
    ASSERT_TRUE(runUntil([&] { return specProvider.calls().size() == 2; }));
    EXPECT_EQ(specProvider.calls().back(), "reacquire 127.0.0.2 1");
    EXPECT_TRUE(listener_->events.empty());
    // The second answer names the live port, and only then does the client hear a single connect.
    ASSERT_TRUE(specCreator->made.front()->answer(directSpec(sockets::jinet::eProtocolHttp, portOf(live))));
    ASSERT_TRUE(runUntil([&] { return !listener_->events.empty(); }));
    EXPECT_EQ(listener_->events, std::vector<std::string>{"connected 0"});
}

// A connect by literal address that failed asks once more for a connection spec; a provider that answers
// at once with the spec that just failed ends the request with that failure, where the binder connected
// and failed again and again, on the stack of the failure before, until the time-out or the stack's end.
TEST_F(SocketProvidersTest, ASimpleConnectGivenTheFailedSpecAgainEndsWithItsFailureAtOnce) {
    const sockets::jscheduler::JRefusingPort refusing(0x7F000002);
    ASSERT_NE(refusing.port, 0);
    sockets::jinet::JInetProtocolHttp http;
    // This creator answers each spec request at once with the spec of the refusing port, so the
    // reacquire after the first refusal gets back the spec that just failed.
    const auto specCreator =
        std::make_shared<SpecCreator>(101, &http, directSpec(sockets::jinet::eProtocolHttp, refusing.port));
    const sockets::jinet::ISimpleSocketProviderPtr provider = simpleProvider(specCreator, refusing.port);
    ASSERT_NE(provider, nullptr);
    const auto& specProvider = *specCreator->made.front();
    ISocketConnectorPtr connector;
    ASSERT_EQ(provider->connectAsync(&scheduler_, kProviderTimeoutMs, listener_, connector).getCode(), 2000u);
    ASSERT_TRUE(runUntil([&] { return !listener_->events.empty(); }));
    EXPECT_EQ(listener_->events, std::vector<std::string>{"failed 4002"});
    // Each spec handed over is one connect, which asks for the compiler.
    EXPECT_EQ(specProvider.compilerRequests(), 1);
    // Exactly one acquire and one reacquire: the repeated spec ends the request instead of setting
    // off further connects.
    EXPECT_EQ(specProvider.calls(), (std::vector<std::string>{"acquire", "reacquire 127.0.0.2 1"}));
}

TEST_F(SocketProvidersTest, HttpExchangeThroughTinyproxyFindsTheServerThenGoesStraightToIt) {
    // The first exchange's first run only pings the two servers through the proxy; the request
    // follows on the one that answered, and the second exchange goes straight to it.
    const std::string pong = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nresponse=0";
    const std::string page = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    std::vector<peers::PeerScript> scripts;
    // Three scripts, each awaiting one request, sending one response and closing: the pong for the
    // first run's ping, then a page for each of the two rounds.
    for (const std::string& response : {pong, page, page}) {
        scripts.push_back({peers::PeerAction::awaitRequest(), peers::PeerAction::send(response),
                           peers::PeerAction::close()});
    }
    peers::ScriptedHttpPeer server(scripts, 0x7F000002u, 0);
    ASSERT_NE(server.port(), 0);
    TinyproxyProcess proxy;
    ASSERT_TRUE(proxy.start("user", "secret")) << proxy.process().output();

    auto spec = directSpec(sockets::jinet::eProtocolHttp, server.port());
    // Keeps the protocol and the server port of the direct spec but sends the connection through
    // the HTTP proxy at the proxy process's port.
    spec->type = sockets::jinet::eConnectionHttpProxy;
    spec->proxy = sockets::jinet::JProxyDescriptor(sockets::jinet::eProxyHttp, QDString(), 0x0100007F,
                                                   sockets::jscheduler::IPV6{}, proxy.port());
    // Records a 407 with the proxy's Basic challenge and a user credential in the spec's auth
    // info.
    spec->authInfo.status = 407;
    spec->authInfo.scheme = sockets::jinet::eAuthBasic;
    spec->authInfo.credentialKind = sockets::jinet::eCredentialUser;
    spec->authInfo.challenge = QDString("Basic realm=\"Tinyproxy\"");
    // The proxy was started with "user" and "secret"; the provider installed here is made for the
    // "Tinyproxy" realm and this spec.
    install(providerWith("Tinyproxy", *spec));
    sockets::jinet::JInetProtocolHttp http;
    install(std::make_shared<SpecCreator>(104, &http, spec));
    install(std::make_shared<sockets::jinet::JHttpExchangeProviderCreator>());
    sockets::jinet::IHttpExchangeProviderPtr provider;
    ASSERT_EQ(JInetInterface::createHttpExchangeProvider(inet_.id(), {"127.0.0.2", "127.0.0.3"}, {},
                                                         {server.port()}, provider)
                  .getCode(),
              2000u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the whole list" : "the last good address");
        const auto listener = std::make_shared<sockets::jinet::testing::JRecordingExchangeListener>();
        sockets::jinet::IHttpExchangePtr exchange;
        ASSERT_EQ(provider
                      ->exchange(&scheduler_, kProviderTimeoutMs, {}, QDString("GET"), QDString("/page"),
                                 nullptr, listener, exchange)
                      .getCode(),
                  2000u);
        std::string body;
        // Each pass also reads whatever body bytes are there, adding them to body; the run ends
        // once the last event is neither the head nor "data", that is, when the exchange has
        // finished.
        ASSERT_TRUE(runUntil([&] {
            uint8_t buffer[64];
            uint64_t got = 0;
            if (exchange->readBody(buffer, sizeof(buffer), &got).getCode() == 2000u) {
                body.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
            }
            return !listener->events.empty() && listener->events.back() != "head 200 OK" &&
                   listener->events.back() != "data";
        }));
        EXPECT_EQ(listener->events.front(), "head 200 OK") << proxy.process().output();
        EXPECT_EQ(listener->events.back(), "completed");
        EXPECT_EQ(body, "hello");
    }
    // The peer is asked for the request heads of its third script, the second round's page, and
    // exactly one request is expected there.
    EXPECT_EQ(server.requestHeads(2).size(), 1u);
}

// The client may let go of its exchange while it hears a report: what ran the exchange stays until
// the report returns and nothing reaches the client afterwards.
TEST_F(SocketProvidersTest, AClientMayDropItsExchangeWhileHearingAReport) {
    const std::string page = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    std::vector<peers::PeerScript> scripts;
    // Three scripts, one for each event at which a listener drops its exchange.
    for (int i = 0; i < 3; ++i) {
        scripts.push_back(
            {peers::PeerAction::awaitRequest(), peers::PeerAction::send(page), peers::PeerAction::close()});
    }
    peers::ScriptedHttpPeer server(scripts, 0x7F000002u, 0);
    ASSERT_NE(server.port(), 0);
    sockets::jinet::JInetProtocolHttp http;
    install(
        std::make_shared<SpecCreator>(104, &http, directSpec(sockets::jinet::eProtocolHttp, server.port())));
    install(std::make_shared<sockets::jinet::JHttpExchangeProviderCreator>());
    sockets::jinet::IHttpExchangeProviderPtr provider;
    ASSERT_EQ(
        JInetInterface::createHttpExchangeProvider(inet_.id(), {"127.0.0.2"}, {}, {server.port()}, provider)
            .getCode(),
        2000u);
    for (const char* at : {"head", "data", "completed"}) {
        SCOPED_TRACE(at);
        const auto listener = std::make_shared<DroppingExchangeListener>(at);
        // The exchange pointer lives only in the listener, so its reset inside a report gives up
        // the client's hold on the exchange.
        ASSERT_EQ(provider
                      ->exchange(&scheduler_, kProviderTimeoutMs, {}, QDString("GET"), QDString("/page"),
                                 nullptr, listener, listener->exchange)
                      .getCode(),
                  2000u);
        // This waits until the listener has dropped its exchange; the 20 further passes of 10 ms
        // that follow must bring no new events.
        ASSERT_TRUE(runUntil([&] { return listener->exchange == nullptr; }));
        const size_t heard = listener->events.size();
        for (int pass = 0; pass < 20; ++pass) {
            scheduler_.runOnce(10);
        }
        EXPECT_EQ(listener->events.size(), heard);
        // rfind with position 0 checks that the last recorded event begins with the drop event's
        // name, so nothing was reported after the drop.
        EXPECT_EQ(listener->events.back().rfind(at, 0), 0u);
    }
}

}  // namespace
}  // namespace qdtest
