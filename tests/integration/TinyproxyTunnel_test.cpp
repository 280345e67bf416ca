// The CONNECT stage through a real tinyproxy that requires Basic credentials, to openssl s_server
// with the TLS stage on top. tinyproxy is started once for the suite.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/auth/JBasicAuthenticator.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/auth/testing/JAuthSessionTesting.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageJedi.h"
#include "sockets/jinet/http/testing/JProxyPeerTesting.h"
#include "tests/integration/ProxyPlan.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TinyproxyProcess.h"

namespace qdtest {
namespace {

using sockets::jinet::JHttpProxyConnectorStageJedi;
using sockets::jinet::testing::JPlanRunner;

// This must equal the realm in the challenge built in runTunnel, because the store is keyed by
// realm and a different name would leave no credentials to find.
constexpr char kRealm[] = "Tinyproxy";

class TinyproxyTunnelTest : public ::testing::Test {
protected:
    // This runs once before the first test. A failed start is not asserted here but kept in
    // started_, so every test then fails at once with tinyproxy's output.
    static void SetUpTestSuite() {
        proxy_ = std::make_unique<TinyproxyProcess>();
        started_ = proxy_->start("user", "secret");
    }
    static void TearDownTestSuite() { proxy_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(started_) << proxy_->process().output();
        // Each test starts its own s_server held to TLS 1.2, whose -www status page names the
        // protocol that the good-credentials test looks for.
        ASSERT_TRUE(server_.start(*TestCertificateSet::instance().leaf,
                                  {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2", "-www"}))
            << server_.process().output();
    }

    // A plan through tinyproxy to s_server with the TLS stage on top, answering with password.
    void runTunnel(ProxyPlan& plan, const char* password) {
        // store_ is replaced on every call, so credentialsKept always looks at the store of the
        // latest run.
        store_ = sockets::jinet::testing::storeWith("Basic", kRealm, "user", password, "");
        const auto authenticator =
            sockets::jinet::testing::authenticatorOver<sockets::jinet::JBasicAuthenticator>(
                "Basic realm=\"Tinyproxy\"", store_);
        std::shared_ptr<JHttpProxyConnectorStageJedi> stage;
        ASSERT_EQ(JHttpProxyConnectorStageJedi::create(stage).getCode(), 2000u);
        stage->setTarget(sockets::jinet::testing::targetAddress("", "127.0.0.1"), server_.port());
        stage->setAuthFactory(authenticator);
        // Order matters here: the CONNECT stage opens the tunnel, and the TLS stage added next
        // runs over it.
        plan.add(stage);
        plan.addTls();
        // A true result only means the plan ran to an end; each test checks the outcome and
        // failure itself.
        ASSERT_TRUE(plan.run());
    }

    bool credentialsKept() const {
        const sockets::jinet::JCredentialsKeyPair keys =
            sockets::jinet::makeCredentialsKeys("Basic", kRealm, sockets::jinet::testing::kTestProxyId);
        // This checks the realm key first and the proxy key second, the pair under which storeWith
        // filed the credentials for this realm.
        return store_->hasCredentials(keys.realmKey, keys.proxyKey);
    }

    static std::unique_ptr<TinyproxyProcess> proxy_;
    static bool started_;
    ProxyTestNetwork network_;
    OpensslTlsServer server_;
    sockets::jinet::JCredentialsStorePtr store_;
};

// The static members are not declared inline, so they need these definitions outside the class.
std::unique_ptr<TinyproxyProcess> TinyproxyTunnelTest::proxy_;
bool TinyproxyTunnelTest::started_ = false;

TEST_F(TinyproxyTunnelTest, GoodCredentialsOpenATunnelForTls) {
    ProxyPlan plan(network_, proxy_->port());
    runTunnel(plan, "secret");
    ASSERT_EQ(plan.runner().outcome(), JPlanRunner::eCompleted) << plan.runner().failure().getText();
    ASSERT_NE(plan.socket(), nullptr);
    EXPECT_EQ(plan.socket()->getFlags(), 0x13u);

    sockets::jhttp::JHttpGetClient client;
    ASSERT_EQ(client.open(plan.socket(), kTlsHost).getCode(), 2000u);
    ASSERT_TRUE(client.get(network_.scheduler(), "/")) << client.failure();
    EXPECT_EQ(client.status(), 200u);
    EXPECT_NE(client.body().find("TLSv1.2"), std::string::npos) << client.body();
}

// tinyproxy answers wrong credentials with 401, not with a new 407: a refused status for the
// exchange, so the credentials stay for the caller to decide on.
TEST_F(TinyproxyTunnelTest, WrongCredentialsAreRefused) {
    ProxyPlan plan(network_, proxy_->port());
    runTunnel(plan, "wrong");
    EXPECT_EQ(plan.runner().outcome(), JPlanRunner::eFailed);
    // The code is 4004, not the 4005 that SquidProxyTest gets when a 407 refuses credentials and
    // the store drops them.
    EXPECT_EQ(plan.runner().failure().getCode(), 4004u);
    EXPECT_EQ(plan.runner().failureMessage(), "HTTP request failed: 401 Unauthorized");
    EXPECT_TRUE(credentialsKept());
}

}  // namespace
}  // namespace qdtest
