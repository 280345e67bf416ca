// The connect director end to end on loopback: the plans of the HTTPS and HTTP protocol objects
// for direct and proxy connection specs, run to openssl s_server and scripted servers, directly and through a
// real tinyproxy and squid that require Basic credentials and a real danted, which the director's
// authenticator takes from the authentication provider once the connection spec knows the proxy's challenge.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jhttp/JHttpRequestParams.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/connect/JConnectDirector.h"
#include "sockets/jinet/connect/testing/JBodyCollector.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jinet/protocol/JInetProtocolJedi.h"
#include "tests/integration/ProxyCredentials.h"
#include "tests/integration/ProxyPlan.h"
#include "tests/support/DanteProcess.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/SquidProcess.h"
#include "tests/support/TinyproxyProcess.h"

namespace qdtest {
namespace {

using sockets::jinet::JConnectDirector;
using sockets::jinet::JConnectDirectorPtr;
using sockets::jinet::JConnectionSpec;
using sockets::jinet::JConnectionSpecPtr;
using sockets::jinet::JSpecExtra;
using sockets::jinet::JSpecExtraPtr;

constexpr uint32_t kDirectorTimeoutMs = 20000;
constexpr uint32_t kIndex = 3;

class DirectorRecorder : public sockets::jinet::IConnectorListener {
public:
    void handleConnected(uint32_t /*index*/, const sockets::jscheduler::JSocketPtr& connected) override {
        outcome = "connected";
        socket = connected;
    }
    void handleConnectFailed(uint32_t /*index*/, const QDResult& cause) override {
        const std::string text = cause.getText();
        outcome = "failed " + std::to_string(cause.getCode()) + " " + text.substr(0, text.find(" at "));
    }
    void handleConnectCancelled(uint32_t /*index*/) override { outcome = "cancelled"; }
    void handleConnectTimeout(uint32_t /*index*/) override { outcome = "timeout"; }

    std::string outcome;
    sockets::jscheduler::JSocketPtr socket;
};

class ConnectDirectorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(JConnectDirector::create(director_).getCode(), 2000u); }
    void TearDown() override {
        director_.reset();
        ERR_clear_error();
    }

    // A connection spec of type to 127.0.0.1 at port, through the proxy of proxyKind at proxyPort when given.
    static JConnectionSpecPtr spec(uint32_t protocol, uint32_t type, uint16_t port, uint16_t proxyPort = 0,
                                   uint32_t proxyKind = sockets::jinet::eProxyHttp) {
        auto made = std::make_shared<JConnectionSpec>();
        made->protocol = protocol;
        made->type = type;
        made->port = port;
        if (proxyPort != 0) {
            made->proxy = sockets::jinet::JProxyDescriptor(proxyKind, QDString(), 0x0100007F,
                                                           sockets::jscheduler::IPV6{}, proxyPort);
        }
        return made;
    }

    // Connects by connection spec with compiler to the test leaves' host name at address (network
    // order; 127.0.0.1 unless given); the outcome.
    const std::string& connect(sockets::jinet::ISpecCompiler& compiler, const JConnectionSpecPtr& spec,
                               const sockets::jinet::JAuthProviderPtr& provider = nullptr,
                               sockets::jscheduler::IPV4 address = 0x0100007F) {
        recorder_ = DirectorRecorder();
        director_->init(std::make_shared<sockets::jinet::JAddress>(network_.config().getAddressResolver(),
                                                                   QDString(kTlsHost), address,
                                                                   sockets::jscheduler::IPV6{}),
                        kIndex, nullptr);
        director_->setConfig(&network_.config());
        director_->setAuthProvider(provider);
        director_->setSpecCompiler(&compiler);
        director_->setListener(&recorder_);
        director_->setSpec(spec, record_);
        director_->setSocketCreator(network_.config().createTcpSocketCreator(false));
        director_->connect(&network_.scheduler(), kDirectorTimeoutMs);
        for (int pass = 0; pass < 4000 && recorder_.outcome.empty(); ++pass) {
            network_.scheduler().runOnce(10);
        }
        return recorder_.outcome;
    }

    // A GET of "/" over the connected socket: the page, or a test failure.
    std::string getPage() {
        sockets::jhttp::JHttpGetClient client;
        EXPECT_EQ(client.open(recorder_.socket, kTlsHost).getCode(), 2000u);
        EXPECT_TRUE(client.get(network_.scheduler(), "/")) << client.failure();
        EXPECT_EQ(client.status(), 200u);
        return client.body();
    }

    ProxyTestNetwork network_;
    JConnectDirectorPtr director_;
    JSpecExtraPtr record_ = std::make_shared<JSpecExtra>();
    DirectorRecorder recorder_;
    sockets::jinet::JInetProtocolHttps https_;
    sockets::jinet::JInetProtocolHttp http_;
};

class TlsServerTest : public ConnectDirectorTest {
protected:
    void SetUp() override {
        ConnectDirectorTest::SetUp();
        ASSERT_TRUE(server_.start(*TestCertificateSet::instance().leaf,
                                  {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2", "-www"}))
            << server_.process().output();
    }

    OpensslTlsServer server_;
};

TEST_F(TlsServerTest, HttpsDirectToOpensslServer) {
    ASSERT_EQ(connect(https_, spec(3, sockets::jinet::eConnectionDirect, server_.port())), "connected");
    EXPECT_EQ(recorder_.socket->getFlags(), 0x11u);
    EXPECT_EQ(record_->socketFlags, 0x11u);
    EXPECT_NE(getPage().find("TLSv1.2"), std::string::npos);
}

TEST_F(TlsServerTest, HttpsThroughTinyproxyRecordsTheChallengeThenAnswersIt) {
    TinyproxyProcess proxy;
    ASSERT_TRUE(proxy.start("user", "secret")) << proxy.process().output();
    const JConnectionSpecPtr tunnel =
        spec(3, sockets::jinet::eConnectionHttpProxy, server_.port(), proxy.port());

    // Without credentials the proxy's 407 ends the attempt and its challenge is kept.
    const std::string refused = connect(https_, tunnel);
    EXPECT_EQ(refused.rfind("failed ", 0), 0u) << refused;
    EXPECT_EQ(record_->status, 407u);
    EXPECT_EQ(record_->challenges, (std::vector<QDString>{QDString("Basic realm=\"Tinyproxy\"")}));

    // The connection spec now knows the challenge: the provider's authenticator answers it and the 200 of the
    // tunnel clears the record's challenge.
    tunnel->authInfo.status = 407;
    tunnel->authInfo.scheme = sockets::jinet::eAuthBasic;
    tunnel->authInfo.credentialKind = sockets::jinet::eCredentialUser;
    tunnel->authInfo.challenge = QDString("Basic realm=\"Tinyproxy\"");
    ASSERT_EQ(connect(https_, tunnel, providerWith("Tinyproxy", *tunnel)), "connected");
    EXPECT_EQ(record_->status, 0u);
    EXPECT_TRUE(record_->challenges.empty());
    EXPECT_EQ(recorder_.socket->getFlags(), 0x13u);
    EXPECT_NE(getPage().find("TLSv1.2"), std::string::npos);
}

// JEDI wraps a proxied connection in TLS on a port other than 443 when the product says so.
TEST_F(TlsServerTest, JediThroughDanteInTls) {
    DanteProcess proxy;
    ASSERT_TRUE(proxy.start()) << proxy.process().output();
    ASSERT_EQ(network_.config()
                  .setProductConfig(std::make_shared<sockets::jinet::JInetProductConfig>(
                      1, 1, "Software/Vantor/TestProduct", "", "", false, true))
                  .getCode(),
              2000u);
    sockets::jinet::JInetProtocolJedi jedi(0);
    ASSERT_EQ(connect(jedi, spec(1, sockets::jinet::eConnectionSocksProxy, server_.port(), proxy.port(),
                                 sockets::jinet::eProxySocks)),
              "connected");
    EXPECT_EQ(recorder_.socket->getFlags(), 0x15u);
    EXPECT_NE(getPage().find("TLSv1.2"), std::string::npos);
    // The proxy's helper that relays this connection, and with it the proxy, ends only once the
    // connection is closed.
    recorder_.socket.reset();
    director_.reset();
}

// squid is started before the network and its scheduler exist, as the squid suite does.
class SquidDirectorTest : public ConnectDirectorTest {
protected:
    static void SetUpTestSuite() {
        proxy_ = std::make_unique<SquidProcess>();
        started_ = proxy_->start("user", "secret");
    }
    static void TearDownTestSuite() { proxy_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(started_) << proxy_->process().output();
        ConnectDirectorTest::SetUp();
    }

    static std::unique_ptr<SquidProcess> proxy_;
    static bool started_;
};

std::unique_ptr<SquidProcess> SquidDirectorTest::proxy_;
bool SquidDirectorTest::started_ = false;

TEST_F(SquidDirectorTest, HttpThroughSquidSendsTheRequestWithAnAbsoluteUrl) {
    SquidProcess& proxy = *proxy_;
    peers::ScriptedHttpPeer server({peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")});
    const JConnectionSpecPtr viaSquid =
        spec(0, sockets::jinet::eConnectionHttpProxy, server.port(), proxy.port());
    viaSquid->authInfo.status = 407;
    viaSquid->authInfo.scheme = sockets::jinet::eAuthBasic;
    viaSquid->authInfo.credentialKind = sockets::jinet::eCredentialUser;
    viaSquid->authInfo.challenge = QDString("Basic realm=\"corp\"");
    sockets::jhttp::JHttpRequestParams request;
    request.method = "GET";
    request.uri = "/page?x=1";
    sockets::jinet::testing::JBodyCollector collector;
    director_->setHttpRequest(&request);
    director_->setHttpBodyListener(&collector);
    ASSERT_EQ(
        connect(http_, viaSquid, providerWith(SquidProcess::kRealm, *viaSquid), htonl(server.address())),
        "connected")
        << "proxy port " << proxy.port() << ", server port " << server.port() << "\n"
        << proxy.process().output();
    EXPECT_EQ(collector.status, 200u);
    EXPECT_EQ(collector.body, "hello");
    ASSERT_TRUE(server.waitDone());
    const std::vector<std::string> heads = server.requestHeads(0);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /page?x=1 HTTP/1.1");
    EXPECT_EQ(record_->socketFlags, 0x3u);
}

}  // namespace
}  // namespace qdtest
