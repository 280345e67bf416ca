// Instances filled the way the network service is brought up, through the entry points: the
// default installer set, an explicit HTTPS installer, then the start-up installers (HTTPS, JEDI
// without the imitation TLS preference, TLS, UDP), which add only what is still missing. The HTTPS
// socket provider of such an instance connects by the explicit spec to `openssl s_server`
// directly, through tinyproxy (CONNECT) and through dante (SOCKS 4), checking the server's
// certificate each time.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/testing/JRecordingConnectListener.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/DanteProcess.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/PeerStartup.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TinyproxyProcess.h"

namespace qdtest {
namespace {

namespace JInetInterface = sockets::jinet::JInetInterface;
using sockets::jinet::ConnectionSpec;

// The host name of the test leaves.
constexpr char kTlsHost[] = "server.test";
// A client's time-out that only a broken run comes near.
constexpr uint32_t kPatientMs = 20000;

// A public spec for HTTPS to 127.0.0.1:port of type, through a proxy of proxyKind at
// 127.0.0.1:proxyPort unless proxyKind is 0.
ConnectionSpec explicitSpec(uint32_t type, uint16_t port, uint32_t proxyKind = 0, uint16_t proxyPort = 0) {
    ConnectionSpec spec;
    spec.type = type;
    spec.protocol = sockets::jinet::eProtocolHttps;
    spec.port = port;
    if (proxyKind != sockets::jinet::eProxyNone) {
        spec.proxyKind = proxyKind;
        spec.proxyIpv4 = htonl(INADDR_LOOPBACK);
        spec.proxyPort = proxyPort;
    }
    return spec;
}

class ProtocolInstallersTest : public ::testing::Test {
protected:
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        JInetInterface::initialize();
        ASSERT_TRUE(server_.start(*TestCertificateSet::instance().leaf,
                                  {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2", "-www"}))
            << server_.process().output();
    }
    void TearDown() override {
        for (const int32_t id : instances_) {
            JInetInterface::destroyInstance(id);
        }
        JInetInterface::shutdown();
    }

    // A new instance with the default set, the explicit HTTPS installer of spec and then the
    // start-up installers; its id.
    int32_t fillInstance(const ConnectionSpec& spec) {
        int32_t id = 0;
        JInetInterface::createInstanceWithNewId(id);
        instances_.push_back(id);
        JInetInterface::createInstance(id, JInetInterface::createDefaultInstaller());
        EXPECT_NE(JInetInterface::getService(id, 401), nullptr);
        const sockets::jinet::IJInetServicePtr installers[] = {
            JInetInterface::createHttpsInstallerExplicitSpec(std::make_shared<ConnectionSpec>(spec)),
            JInetInterface::createHttpsInstaller(),
            JInetInterface::createJediInstaller(false),
            JInetInterface::createSslInstaller(),
            JInetInterface::createUdpInstaller(),
        };
        for (const sockets::jinet::IJInetServicePtr& installer : installers) {
            EXPECT_EQ(JInetInterface::installService(id, installer).getCode(), 2000u);
        }
        return id;
    }

    // Asks the instance's HTTPS socket provider for a connection to 127.0.0.1 on the server's port
    // under hostName and runs the scheduler until the client hears the end, for its time-out and a
    // little more at most; what it heard.
    std::vector<std::string> connect(int32_t id, const char* hostName, uint32_t timeoutMs) {
        sockets::jinet::IHttpsSocketProviderPtr provider;
        EXPECT_EQ(JInetInterface::createHttpsSocketProvider(id, {"127.0.0.1"}, {hostName}, {server_.port()},
                                                            provider)
                      .getCode(),
                  2000u);
        if (provider == nullptr) {
            return {};
        }
        sockets::jinet::ISocketConnectorPtr connector;
        EXPECT_EQ(provider->connectToServer(&scheduler_, timeoutMs, listener_, connector, -1).getCode(),
                  2000u);
        for (uint32_t pass = 0; pass < (timeoutMs + 2000) / 10 && listener_->events.empty(); ++pass) {
            scheduler_.runOnce(10);
        }
        return listener_->events;
    }

    // A GET of "/" over the connection the client was handed; s_server answers with its status page.
    void expectServed() {
        ASSERT_NE(listener_->socket, nullptr);
        sockets::jhttp::JHttpGetClient client;
        ASSERT_EQ(client.open(listener_->socket, kTlsHost).getCode(), 2000u);
        ASSERT_TRUE(client.get(scheduler_, "/")) << client.failure();
        EXPECT_EQ(client.status(), 200u);
        EXPECT_NE(client.body().find("TLSv1.2"), std::string::npos) << client.body();
    }

    sockets::jinet::testing::JTempSettings settings_;
    sockets::jscheduler::JScheduler scheduler_;
    OpensslTlsServer server_;
    std::vector<int32_t> instances_;
    std::shared_ptr<sockets::jinet::testing::JRecordingConnectListener> listener_ =
        std::make_shared<sockets::jinet::testing::JRecordingConnectListener>();
};

// Each way of the explicit spec reaches the server; the socket's stage bits say which way it went
// (0x01 direct, 0x02 HTTP proxy, 0x04 SOCKS proxy, 0x10 TLS).
TEST_F(ProtocolInstallersTest, TheExplicitSpecsWayReachesTheServer) {
    TinyproxyProcess tinyproxy;
    ASSERT_TRUE(tinyproxy.startOpen("127.0.0.1", freeLoopbackPort())) << tinyproxy.process().output();
    DanteProcess dante;
    ASSERT_TRUE(dante.start()) << dante.process().output();
    const struct {
        const char* name;
        ConnectionSpec spec;
        uint32_t flags;
    } cases[] = {
        {"direct", explicitSpec(sockets::jinet::eConnectionDirect, server_.port()), 0x11},
        {"tinyproxy",
         explicitSpec(sockets::jinet::eConnectionHttpProxy, server_.port(), sockets::jinet::eProxyHttp,
                      tinyproxy.port()),
         0x13},
        {"dante",
         explicitSpec(sockets::jinet::eConnectionSocksProxy, server_.port(), sockets::jinet::eProxySocks,
                      dante.port()),
         0x15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener_ = std::make_shared<sockets::jinet::testing::JRecordingConnectListener>();
        const int32_t id = fillInstance(c.spec);
        ASSERT_EQ(connect(id, kTlsHost, kPatientMs), std::vector<std::string>{"connected 0"})
            << tinyproxy.process().output() << dante.process().output();
        EXPECT_EQ(listener_->socket->getFlags(), c.flags);
        expectServed();
        listener_->socket->close();
    }
}

// The handshake fails on the certificate check; the connect coordinator gives up on the address
// list once its 5 s have passed.
TEST_F(ProtocolInstallersTest, ACertificateWithoutTheAskedNameIsRefused) {
    const int32_t id = fillInstance(explicitSpec(sockets::jinet::eConnectionDirect, server_.port()));
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    EXPECT_EQ(connect(id, "other.test", kPatientMs), std::vector<std::string>{"failed 4002"});
    EXPECT_EQ(listener_->socket, nullptr);
    const std::vector<std::string> messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
        return message.find("QDSecurityError::eBadCertificate") != std::string::npos;
    }));
}

// With the proxy gone, the connect coordinator keeps trying for its 5 s and then fails for the
// whole address list (4002), which the binder hands on as it is; a client whose time-out comes
// first hears that it ran out (2024).
TEST_F(ProtocolInstallersTest, AStoppedProxyFailsAfterFiveSecondsOrAtTheClientsTimeOut) {
    uint16_t proxyPort = 0;
    {
        TinyproxyProcess tinyproxy;
        ASSERT_TRUE(tinyproxy.startOpen("127.0.0.1", freeLoopbackPort())) << tinyproxy.process().output();
        proxyPort = tinyproxy.port();
    }
    const ConnectionSpec spec = explicitSpec(sockets::jinet::eConnectionHttpProxy, server_.port(),
                                             sockets::jinet::eProxyHttp, proxyPort);
    const struct {
        uint32_t timeoutMs;
        const char* heard;
    } cases[] = {{8000, "failed 4002"}, {3000, "failed 2024"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        listener_ = std::make_shared<sockets::jinet::testing::JRecordingConnectListener>();
        EXPECT_EQ(connect(fillInstance(spec), kTlsHost, c.timeoutMs), std::vector<std::string>{c.heard});
    }
}

}  // namespace
}  // namespace qdtest
