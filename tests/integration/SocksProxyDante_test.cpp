// The SOCKS 4 stage against a real SOCKS proxy (dante's danted) on loopback: a plan of a direct
// stage to the proxy, the SOCKS stage to the target behind it, and on top the TLS stage of the
// installed TLS factory, then an HTTPS exchange with `openssl s_server` through the tunnel.
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/connect/JSocksProxyConnectorStage.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"
#include "sockets/jinet/connect/testing/JDirectPlan.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/DanteProcess.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

using testing::JPlanRunner;

const qdtest::TestCertificateSet& certs() {
    return qdtest::TestCertificateSet::instance();
}

// The host name of the test leaves.
constexpr char kHost[] = "server.test";
// The plan's overall time-out; only a broken run comes near it.
constexpr uint32_t kDanteTimeoutMs = 10000;

class SocksProxyDanteTest : public ::testing::Test {
protected:
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
        ASSERT_TRUE(proxy_.start()) << proxy_.process().output();
    }
    void TearDown() override { ERR_clear_error(); }

    // Runs a plan of a direct stage to the proxy, the SOCKS stage to address:port and, with tls,
    // the TLS stage for the test host; the plan's socket when it completed.
    jscheduler::JSocketPtr connect(const char* address, uint16_t port, bool tls) {
        const auto resolver = config_->getAddressResolver();
        const auto socks = std::make_shared<JSocksProxyConnectorStage>(false, false);
        socks->setTarget(
            std::make_shared<JAddress>(resolver, QDString(""), testing::ipv4(address), jscheduler::IPV6{}),
            port);
        std::vector<JConnectorStageBasePtr> stages = {socks};
        if (tls) {
            JConnectorStageBasePtr tlsStage;
            EXPECT_EQ(
                config_->getSslConnectorFactory()
                    ->createConnectorStage(QDMemBlock("server id 16 byte", 16), QDString(kHost), tlsStage)
                    .getCode(),
                2000u);
            stages.push_back(tlsStage);
        }
        plan_ = std::make_unique<testing::JDirectPlan>(proxy_.port(), stages,
                                                       config_->createTcpSocketCreator(false), config_.get());
        plan_->start(scheduler_, kDanteTimeoutMs);
        EXPECT_TRUE(plan_->runUntilEnded(scheduler_));
        return plan_->runner().outcome() == JPlanRunner::eCompleted ? plan_->socket() : nullptr;
    }

    jscheduler::JScheduler scheduler_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
    qdtest::DanteProcess proxy_;
    std::unique_ptr<testing::JDirectPlan> plan_;
};

TEST_F(SocksProxyDanteTest, AnHttpsExchangeThroughTheProxy) {
    qdtest::OpensslTlsServer server;
    ASSERT_TRUE(
        server.start(*certs().leaf, {certs().intermediate.get()}, {"-tls1_2", "-www", "-naccept", "1"}))
        << server.process().output();
    const jscheduler::JSocketPtr socket = connect("127.0.0.1", server.port(), true);
    ASSERT_NE(socket, nullptr) << plan_->runner().failure().getText() << "\n" << proxy_.process().output();
    EXPECT_EQ(socket->getFlags(), 0x15u);

    jhttp::JHttpGetClient client;
    ASSERT_EQ(client.open(socket, kHost).getCode(), 2000u);
    ASSERT_TRUE(client.get(scheduler_, "/")) << client.failure();
    EXPECT_EQ(client.status(), 200u);
    EXPECT_NE(client.body().find("TLSv1.2"), std::string::npos) << client.body();
}

TEST_F(SocksProxyDanteTest, ATargetTheProxyRefusesFailsWithCode91) {
    // The proxy passes only targets in 127.0.0.0/8.
    EXPECT_EQ(connect("192.0.2.10", 443, false), nullptr);
    EXPECT_EQ(plan_->runner().outcome(), JPlanRunner::eFailed);
    EXPECT_EQ(plan_->runner().failure().getCode(), 4002u);
    EXPECT_NE(std::string(plan_->runner().failure().getText()).find("SOCKS request rejected or failed"),
              std::string::npos)
        << plan_->runner().failure().getText();
}

}  // namespace
}  // namespace sockets::jinet
