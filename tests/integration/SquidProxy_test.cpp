// The HTTP proxy stages through a real squid that admits Basic and NTLM clients: CONNECT tunnels
// to openssl s_server with the TLS stage on top, plain requests and the HTTP ping to scripted
// servers. squid is started once for the suite.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/auth/JBasicAuthenticator.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/auth/testing/JAuthSessionTesting.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttp.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttpPing.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageJedi.h"
#include "sockets/jinet/connect/testing/JBodyCollector.h"
#include "sockets/jinet/http/testing/JProxyPeerTesting.h"
#include "tests/integration/ProxyPlan.h"
#include "tests/integration/SquidSuite.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/SquidProcess.h"

namespace qdtest {
namespace {

using sockets::jinet::JHttpProxyConnectorStageHttp;
using sockets::jinet::JHttpProxyConnectorStageHttpPing;
using sockets::jinet::JHttpProxyConnectorStageJedi;
using sockets::jinet::testing::JPlanRunner;
using sockets::jinet::testing::targetAddress;

// The fixture derives from SquidSuite, so every test here shares the one squid in proxy_. Each
// test still gets its own network_ to build its plans on.
class SquidProxyTest : public SquidSuite {
protected:
    // A CONNECT stage to 127.0.0.1 at port, answering the proxy with authenticator.
    static std::shared_ptr<JHttpProxyConnectorStageJedi> tunnelTo(
        uint16_t port, const sockets::jinet::IAuthFactoryPtr& authenticator) {
        std::shared_ptr<JHttpProxyConnectorStageJedi> stage;
        // This uses EXPECT rather than ASSERT because gtest's fatal assertions only work in
        // functions returning void. If create fails, stage stays null and the next line ends the
        // test instead.
        EXPECT_EQ(JHttpProxyConnectorStageJedi::create(stage).getCode(), 2000u);
        stage->setTarget(targetAddress("", "127.0.0.1"), port);
        stage->setAuthFactory(authenticator);
        return stage;
    }

    // Runs a plan through a tunnel to s_server with the TLS stage on top, then a GET over it.
    void getThroughTunnel(const sockets::jinet::IAuthFactoryPtr& authenticator) {
        OpensslTlsServer server;
        // s_server is held to TLS 1.2, and with -www it answers a GET with a status page naming
        // the protocol, which the last check looks for.
        ASSERT_TRUE(server.start(*TestCertificateSet::instance().leaf,
                                 {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2", "-www"}))
            << server.process().output();
        ProxyPlan plan(network_, proxy_->port());
        // The CONNECT stage must come first; the TLS stage added after it runs over the tunnel it
        // opens.
        plan.add(tunnelTo(server.port(), authenticator));
        plan.addTls();
        ASSERT_TRUE(plan.run());
        ASSERT_EQ(plan.runner().outcome(), JPlanRunner::eCompleted) << plan.runner().failure().getText();
        ASSERT_NE(plan.socket(), nullptr);
        EXPECT_EQ(plan.socket()->getFlags(), 0x13u);
        // There is one proxy connection even for NTLM, whose challenge and answer must share a
        // connection for squid to admit the client.
        EXPECT_EQ(plan.connections(), 1);

        sockets::jhttp::JHttpGetClient client;
        // kTlsHost is the server name given to the client over the tunnel socket. The GET then
        // runs on network_'s own scheduler.
        ASSERT_EQ(client.open(plan.socket(), kTlsHost).getCode(), 2000u);
        ASSERT_TRUE(client.get(network_.scheduler(), "/")) << client.failure();
        EXPECT_EQ(client.status(), 200u);
        EXPECT_NE(client.body().find("TLSv1.2"), std::string::npos) << client.body();
    }

    ProxyTestNetwork network_;
};

TEST_F(SquidProxyTest, BasicCredentialsOpenATunnelForTls) {
    getThroughTunnel(sockets::jinet::testing::basicAuthenticator());
}

// NEGOTIATE, the proxy's CHALLENGE and AUTHENTICATE, all on the first connection.
TEST_F(SquidProxyTest, NtlmHandshakeOpensATunnelOnOneConnection) {
    getThroughTunnel(sockets::jinet::testing::ntlmAuthenticator());
}

TEST_F(SquidProxyTest, WrongBasicCredentialsAreRefusedAndForgotten) {
    // The store holds the wrong password for the proxy's realm, so squid answers the credentials
    // with another 407 instead of opening the tunnel.
    const auto store = sockets::jinet::testing::storeWith("Basic", SquidProcess::kRealm, "user", "wrong", "");
    const auto authenticator =
        sockets::jinet::testing::authenticatorOver<sockets::jinet::JBasicAuthenticator>(
            "Basic realm=\"corp\"", store);
    ProxyPlan plan(network_, proxy_->port());
    // No server is started for port 443. The plan stops at the proxy's refusal before any tunnel
    // exists.
    plan.add(tunnelTo(443, authenticator));
    ASSERT_TRUE(plan.run());

    EXPECT_EQ(plan.runner().outcome(), JPlanRunner::eFailed);
    // An authentication failure, with the refusal's own line first and the proxy's status after it.
    EXPECT_EQ(plan.runner().failure().getCode(), 4005u);
    EXPECT_EQ(plan.runner().failureMessage(), "Invalid user credentials for Basic authentication");
    EXPECT_NE(std::string(plan.runner().failure().getText()).find("Authentication refused: 407 "),
              std::string::npos)
        << plan.runner().failure().getText();
    // Both key orders are checked below, so the refused credentials must be gone whichever way
    // round the store files them.
    const sockets::jinet::JCredentialsKeyPair keys = sockets::jinet::makeCredentialsKeys(
        "Basic", SquidProcess::kRealm, sockets::jinet::testing::kTestProxyId);
    EXPECT_FALSE(store->hasCredentials(keys.proxyKey, keys.realmKey));
    EXPECT_FALSE(store->hasCredentials(keys.realmKey, keys.proxyKey));
}

TEST_F(SquidProxyTest, PlainGetNamesTheServerInFull) {
    // There is one scripted answer. Content-Length 5 matches the five bytes of "hello", so the
    // response ends exactly there.
    peers::ScriptedHttpPeer server({peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")});
    std::shared_ptr<JHttpProxyConnectorStageHttp> stage;
    ASSERT_EQ(JHttpProxyConnectorStageHttp::create(stage).getCode(), 2000u);
    sockets::jhttp::JHttpRequestParams request;
    request.method = "GET";
    request.uri = "/page?x=1";
    stage->setRequest(request);
    // The target is the scripted server itself, so squid forwards the request instead of
    // tunnelling it.
    stage->setTarget(targetAddress("", server.host().c_str()), server.port());
    stage->setAuthFactory(sockets::jinet::testing::basicAuthenticator());
    sockets::jinet::testing::JBodyCollector collector;
    // The collector gets the response's status and body as the stage reads them, so it must
    // outlive plan.run.
    stage->setBodyListener(&collector);
    ProxyPlan plan(network_, proxy_->port());
    plan.add(stage);
    ASSERT_TRUE(plan.run());

    EXPECT_EQ(plan.runner().outcome(), JPlanRunner::eCompleted) << plan.runner().failure().getText();
    EXPECT_EQ(collector.status, 200u);
    EXPECT_EQ(collector.body, "hello");
    // Waiting for the server to finish before reading its recorded heads keeps the check from
    // racing the request.
    ASSERT_TRUE(server.waitDone());
    // squid took the absolute form and passed the path on.
    const std::vector<std::string> heads = server.requestHeads(0);
    ASSERT_EQ(heads.size(), 1u);
    // Only the request line is compared, meaning everything before the first CRLF, such as "GET
    // /page?x=1 HTTP/1.1".
    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /page?x=1 HTTP/1.1");
}

TEST_F(SquidProxyTest, HttpPingReachesTheServer) {
    peers::ScriptedHttpPeer server(
        {peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\nresponse=0&jedi=100")});
    std::shared_ptr<JHttpProxyConnectorStageHttpPing> stage;
    ASSERT_EQ(JHttpProxyConnectorStageHttpPing::create(stage).getCode(), 2000u);
    stage->setTarget(targetAddress("", server.host().c_str()), server.port());
    // With NTLM here, the ping also goes through the three-message handshake before squid forwards
    // it.
    stage->setAuthFactory(sockets::jinet::testing::ntlmAuthenticator());
    ProxyPlan plan(network_, proxy_->port());
    plan.add(stage);
    ASSERT_TRUE(plan.run());

    EXPECT_EQ(plan.runner().outcome(), JPlanRunner::eCompleted) << plan.runner().failure().getText();
    ASSERT_TRUE(server.waitDone());
    const std::vector<std::string> heads = server.requestHeads(0);
    ASSERT_EQ(heads.size(), 1u);
    // The stage builds this path and query itself, since only the target and authenticator were
    // set on it.
    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /Jedi?request=ping&jedi=100 HTTP/1.1");
}

}  // namespace
}  // namespace qdtest
