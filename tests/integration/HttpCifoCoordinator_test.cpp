// The HTTP fail-over coordinator's proxy path through a real tinyproxy that requires Basic
// credentials: the request travels inside the connection plan to scripted servers on loopback
// addresses of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jhttp/JHttpRequestParams.h"
#include "sockets/jinet/connect/JHttpCifoCoordinator.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JRecordingConnectionListener.h"
#include "sockets/jinet/connect/testing/JRecordingHttpCifoListener.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "tests/integration/ProxyCredentials.h"
#include "tests/integration/ProxyPlan.h"
#include "tests/support/TinyproxyProcess.h"

namespace qdtest {
namespace {

using sockets::jinet::JAddress;
using sockets::jinet::JAddressPtr;
using sockets::jinet::JConnectionSpec;
using sockets::jinet::testing::JConnectReport;

constexpr char kPingAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\nresponse=0&jedi=100";
constexpr char kPageAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

class HttpCifoCoordinatorProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(proxy_.start("user", "secret")) << proxy_.process().output();
        ASSERT_EQ(sockets::jinet::JHttpCifoCoordinator::create(coordinator_).getCode(), 2000u);
        spec_->protocol = sockets::jinet::eProtocolHttp;
        spec_->type = sockets::jinet::eConnectionHttpProxy;
        spec_->proxy = sockets::jinet::JProxyDescriptor(sockets::jinet::eProxyHttp, QDString(), 0x0100007F,
                                                        sockets::jscheduler::IPV6{}, proxy_.port());
        spec_->authInfo.status = 407;
        spec_->authInfo.scheme = sockets::jinet::eAuthBasic;
        spec_->authInfo.credentialKind = sockets::jinet::eCredentialUser;
        spec_->authInfo.challenge = QDString("Basic realm=\"Tinyproxy\"");
        coordinator_->setConfig(&network_.config());
        coordinator_->setSpecCompiler(&http_);
        coordinator_->setSpec(spec_);
        coordinator_->setAuthProvider(providerWith("Tinyproxy", *spec_));
        coordinator_->setListener(&recorder_);
        coordinator_->setAdvisoryListener(&advisory_);
        coordinator_->setLogPrefix("http cifo");
        sockets::jhttp::JHttpRequestParams request;
        request.method = "GET";
        request.uri = "/status";
        coordinator_->setRequest(request);
    }
    void TearDown() override {
        coordinator_->cancel();
        coordinator_.reset();
    }

    // A target without a host name at a loopback address (network order).
    JAddressPtr address(sockets::jscheduler::IPV4 ipv4) {
        return std::make_shared<JAddress>(network_.config().getAddressResolver(), QDString(), ipv4,
                                          sockets::jscheduler::IPV6{});
    }

    // Runs the exchange until it has ended or a generous bound has passed.
    void run() {
        coordinator_->start(&network_.scheduler(), 20000);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!recorder_.ended() && std::chrono::steady_clock::now() < bound) {
            network_.scheduler().runOnce(20);
        }
    }

    // The "what index" of the advisory reports.
    std::vector<std::string> advised() const {
        std::vector<std::string> found;
        for (const JConnectReport& report : advisory_.reports()) {
            found.push_back(report.what + " " + std::to_string(report.index));
        }
        return found;
    }

    // The first line of request head i of connection of peer.
    static std::string requestLine(const peers::ScriptedHttpPeer& peer, size_t connection) {
        const std::vector<std::string> heads = peer.requestHeads(connection);
        return heads.empty() ? std::string() : heads[0].substr(0, heads[0].find("\r\n"));
    }

    TinyproxyProcess proxy_;
    ProxyTestNetwork network_;
    sockets::jinet::JInetProtocolHttp http_;
    const std::shared_ptr<JConnectionSpec> spec_ = std::make_shared<JConnectionSpec>();
    sockets::jinet::testing::JRecordingHttpCifoListener recorder_;
    sockets::jinet::testing::JRecordingConnectionListener advisory_{
        sockets::jscheduler::ISchedulerClock::uptime()};
    std::shared_ptr<sockets::jinet::JHttpCifoCoordinator> coordinator_;
};

// One address: the plan's proxy stage carries the request, and its success ends the exchange
// without a second run.
TEST_F(HttpCifoCoordinatorProxyTest, OneAddressCarriesTheRequestInThePlan) {
    peers::ScriptedHttpPeer server({peers::respondWith(kPageAnswer, {}, true)}, 0x7F000002, 0);
    ASSERT_NE(server.port(), 0);
    spec_->port = server.port();
    coordinator_->setAddresses({address(0x0200007Fu)}, 2);
    run();

    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"head 200", "completed"}))
        << proxy_.process().output();
    EXPECT_EQ(recorder_.body, "ok");
    EXPECT_EQ(advised(), std::vector<std::string>{"advised connected 2"});
    ASSERT_TRUE(server.waitDone());
    EXPECT_EQ(requestLine(server, 0).rfind("GET /status ", 0), 0u) << requestLine(server, 0);
    EXPECT_TRUE(server.requestHeads(1).empty());
}

// Two addresses, the first refused behind the proxy: a first run pings through the proxy without
// the request and finds the second; a second run on that address alone, under its own index,
// carries the request.
TEST_F(HttpCifoCoordinatorProxyTest, TwoAddressesFindTheWinnerFirstThenSendOnItAlone) {
    peers::ScriptedHttpPeer server(
        {peers::respondWith(kPingAnswer, {}, true), peers::respondWith(kPageAnswer, {}, true)}, 0x7F000003,
        0);
    ASSERT_NE(server.port(), 0);
    spec_->port = server.port();
    // Nothing listens on 127.0.0.2 at the server's port.
    coordinator_->setAddresses({address(0x0200007Fu), address(0x0300007Fu)}, 5);
    run();

    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"head 200", "completed"}))
        << proxy_.process().output();
    EXPECT_EQ(recorder_.body, "ok");
    EXPECT_EQ(advised(), (std::vector<std::string>{"advised connected 6", "advised connected 6"}));
    ASSERT_TRUE(server.waitDone());
    EXPECT_EQ(requestLine(server, 0).rfind("GET /Jedi?request=ping&jedi=100 ", 0), 0u)
        << requestLine(server, 0);
    EXPECT_EQ(requestLine(server, 1).rfind("GET /status ", 0), 0u) << requestLine(server, 1);
}

}  // namespace
}  // namespace qdtest
