// Connection detection end to end: a CDA provider for HTTPS searches its way to "target.test", served
// by openssl s_server on 127.0.0.2:443. Directly, through the socket providers of the network service
// and on to a page over the connection; through a squid that asks for credentials and alone knows
// where the name leads (its own hosts file, while the name does not resolve for us), found once
// from the proxies an earlier run saved and once from the proxy script the desktop settings name;
// and, for a second provider over the same settings, by the last good spec at start-up, without a
// search. A host whose detection fails first holds no other host asked for while the search pauses.
#include <gtest/gtest.h>
#include <netdb.h>
#include <openssl/err.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/proxyconfig/EnvironmentProxies.h"
#include "platform/proxyconfig/ProxySettings.h"
#include "platform/proxyconfig/testing/MemoryGnomeSettings.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/cda/testing/JRecordingSpecClient.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JRecordingConnectListener.h"
#include "sockets/jinet/connect/testing/JTlsInetInstance.h"
#include "sockets/jinet/interface/JConnSpecStoreInstaller.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/JPacProcessorCreator.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "tests/integration/ProxyCredentials.h"
#include "tests/integration/ProxyScriptPeer.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/PacHelperPath.h"
#include "tests/support/SquidProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {
namespace {

using sockets::jinet::JConnectionSpec;
using sockets::jinet::JConnectionSpecPtr;
using sockets::jinet::testing::JRecordingSpecClient;
namespace JInetInterface = sockets::jinet::JInetInterface;

constexpr char kTarget[] = "target.test";
constexpr uint16_t kTlsPort = 443;
// What a whole detection may take here; only a broken run comes near it.
constexpr uint32_t kRunLimitMs = 60000;

// The leaf for kTarget, issued by the test intermediate.
const TestCertificate& targetLeaf() {
    static const std::shared_ptr<const TestCertificate> leaf =
        TestCertificate::issue(CertificateSpec{kTarget, {kTarget}}, TestCertificateSet::instance().leafKey,
                               TestCertificateSet::instance().intermediate.get());
    return *leaf;
}

// The machine faked down to this test's settings, resolver and proxies; the target served on
// 127.0.0.2:443; the network service's configuration and a connection-spec store; the test's thread
// runs the clients' scheduler.
class CdaProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(inet_.open().getCode(), 2000u);
        ASSERT_EQ(
            inet_.config()
                ->setPersistentStorage(std::make_shared<sockets::jinet::JInetPersistentRegistryStorage>())
                .getCode(),
            2000u);
        ASSERT_EQ(
            inet_.config()->setProductConfig(sockets::jinet::testing::JTempSettings::product(1)).getCode(),
            2000u);
        for (const sockets::jinet::IScriptProcessorCreatorPtr& creator :
             inet_.config()->getScriptProcessorCreators()) {
            if (const auto pac = std::dynamic_pointer_cast<sockets::jinet::JPacProcessorCreator>(creator)) {
                pac->setHelperPath(pacHelperPath());
            }
        }
        ASSERT_EQ(inet_.instance()
                      .installService(std::make_shared<sockets::jinet::JConnSpecStoreInstaller>())
                      .getCode(),
                  2000u);
        store_ = std::dynamic_pointer_cast<sockets::jinet::JConnectionSpecStore>(
            inet_.instance().getService(sockets::jinet::eServiceConnSpecStore));
        ASSERT_NE(store_, nullptr);
        ASSERT_TRUE(server_.start(targetLeaf(), {TestCertificateSet::instance().intermediate.get()},
                                  {"-tls1_2", "-www"}, "127.0.0.2:443"))
            << server_.process().output();
        ASSERT_TRUE(log_.attach());
    }
    void TearDown() override {
        log_.detach();
        connectors_.clear();
        socketProviders_.clear();
        for (const sockets::jinet::JConnSpecProviderCdaPtr& provider : providers_) {
            provider->stop();
        }
        providers_.clear();
        store_.reset();
        inet_.close();
        ERR_clear_error();
    }

    // A started HTTPS provider for kTarget (by name only) on 443, set up as the broker does.
    sockets::jinet::JConnSpecProviderCda& startProvider(const sockets::jinet::JAuthProviderPtr& auth) {
        const auto provider = std::dynamic_pointer_cast<sockets::jinet::JConnSpecProviderCda>(
            sockets::jinet::JConnSpecProviderHttpsCreator().createProvider({kTlsPort}));
        EXPECT_NE(provider, nullptr);
        provider->setConfig(inet_.config().get());
        provider->setSpecStore(store_.get());
        provider->setAuthProvider(auth);
        provider->setPorts({kTlsPort});
        provider->addTargetAddresses({std::make_shared<sockets::jinet::JAddress>(
            inet_.config()->getAddressResolver(), QDString(kTarget), 0, sockets::jscheduler::IPV6{})});
        provider->start();
        providers_.push_back(provider);
        return *provider;
    }

    // The spec the provider hands a client on the test's thread; empty when none comes in time.
    JConnectionSpecPtr acquire(sockets::jinet::JConnSpecProviderCda& provider) {
        const auto client = std::make_shared<JRecordingSpecClient>();
        provider.acquireSpec(&scheduler_, client);
        for (uint32_t pass = 0; pass < kRunLimitMs / 10 && client->deliveries->count() == 0; ++pass) {
            scheduler_.runOnce(10);
        }
        const auto delivered = client->deliveries->all();
        return delivered.empty() ? nullptr : delivered.front().spec;
    }

    // The services through which the network service hands out HTTPS socket providers that wait
    // for the CDA provider's spec.
    void installHttpsServices() {
        for (const sockets::jinet::IJInetServicePtr& service :
             {sockets::jinet::IJInetServicePtr(
                  std::make_shared<sockets::jinet::JConnSpecProviderHttpsCreator>()),
              sockets::jinet::IJInetServicePtr(
                  std::make_shared<sockets::jinet::JConnSpecProviderHttpsDirectCreator>()),
              sockets::jinet::IJInetServicePtr(
                  std::make_shared<sockets::jinet::JHttpsSocketProviderCreator>())}) {
            ASSERT_EQ(inet_.install(service).getCode(), 2000u);
        }
    }

    // A connection to the host by its address text and name, given timeoutMs; its listener hears
    // on the test's thread (pump). The socket provider and the connector are kept by the test.
    std::shared_ptr<sockets::jinet::testing::JRecordingConnectListener> connect(const char* address,
                                                                                const char* hostName,
                                                                                uint32_t timeoutMs) {
        const auto listener = std::make_shared<sockets::jinet::testing::JRecordingConnectListener>();
        sockets::jinet::IHttpsSocketProviderPtr provider;
        sockets::jinet::ISocketConnectorPtr connector;
        EXPECT_EQ(
            JInetInterface::createHttpsSocketProvider(inet_.id(), {address}, {hostName}, {kTlsPort}, provider)
                .getCode(),
            2000u);
        if (provider != nullptr) {
            EXPECT_EQ(provider->connectToServer(&scheduler_, timeoutMs, listener, connector, -1).getCode(),
                      2000u);
        }
        socketProviders_.push_back(provider);
        connectors_.push_back(connector);
        return listener;
    }

    // Runs the clients' scheduler until done holds, at most limitMs; whether it holds.
    bool pump(uint32_t limitMs, const std::function<bool()>& done) {
        for (uint32_t pass = 0; pass < limitMs / 10 && !done(); ++pass) {
            scheduler_.runOnce(10);
        }
        return done();
    }

    bool logged(const std::string& text) const {
        for (const std::string& message : log_.messages()) {
            if (message.rfind(text, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    sockets::jscheduler::JScriptedResolver resolver_;
    sockets::jinet::testing::JNoMachineProxies noMachineProxies_;
    sockets::jinet::testing::JTempSettings settings_;
    FixedPortLock portLock_;
    OpensslTlsServer server_;
    sockets::jinet::testing::JTlsInetInstance inet_;
    sockets::jinet::JConnectionSpecStorePtr store_;
    std::vector<sockets::jinet::JConnSpecProviderCdaPtr> providers_;
    sockets::jscheduler::JScheduler scheduler_;
    QDLogCapture log_;
    // Kept by connect.
    std::vector<sockets::jinet::IHttpsSocketProviderPtr> socketProviders_;
    std::vector<sockets::jinet::ISocketConnectorPtr> connectors_;
};

TEST_F(CdaProviderTest, ADirectSpecIsFoundAndCarriesTheConnection) {
    resolver_.answer({{AF_INET, "127.0.0.2"}});
    installHttpsServices();
    const auto listener = connect(kTarget, kTarget, kRunLimitMs);
    ASSERT_TRUE(pump(kRunLimitMs, [&listener] { return !listener->events.empty(); }));
    ASSERT_EQ(listener->events, std::vector<std::string>{"connected 0"});
    sockets::jhttp::JHttpGetClient client;
    ASSERT_EQ(client.open(listener->socket, kTarget).getCode(), 2000u);
    ASSERT_TRUE(client.get(scheduler_, "/")) << client.failure();
    EXPECT_EQ(client.status(), 200u);
    EXPECT_NE(client.body().find("TLSv1.2"), std::string::npos);
    listener->socket->close();

    JConnectionSpecPtr stored;
    ASSERT_TRUE(store_->getCachedSpec(sockets::jinet::eProtocolHttps, stored));
    // Direct, in TLS.
    EXPECT_EQ(stored->type, static_cast<uint32_t>(sockets::jinet::eConnectionSsl));
    EXPECT_EQ(stored->port, kTlsPort);
    EXPECT_TRUE(logged("Started FULL CDA"));
}

// A host whose detection fails, asked for first in a run: by its address text and its name, and
// whether its name resolves (to the target's server) while it is tried.
struct FailingHost {
    const char* name;
    const char* address;
    const char* hostName;
    bool resolves;
};

void PrintTo(const FailingHost& host, std::ostream* out) {
    *out << host.name;
}

class CdaProviderFailingHostTest : public CdaProviderTest,
                                   public ::testing::WithParamInterface<FailingHost> {};

// The failing host's search ends its pass and pauses; kTarget, asked for during the pause, is searched
// at once and connects within its own time-out, long before the pause would have ended.
TEST_P(CdaProviderFailingHostTest, AHostAskedForDuringThePauseConnectsAtOnce) {
    // The good host's time-out: far below the pause, far above a search on loopback.
    constexpr uint32_t kHostTimeoutMs = 10000;
    const FailingHost& host = GetParam();
    if (host.resolves) {
        resolver_.answer({{AF_INET, "127.0.0.2"}});
    } else {
        resolver_.fail(EAI_NONAME);
    }
    installHttpsServices();
    const auto failing = connect(host.address, host.hostName, kRunLimitMs);
    ASSERT_TRUE(pump(kRunLimitMs, [this] {
        for (const std::string& message : log_.messages()) {
            if (message.rfind("CDA to ", 0) == 0 && message.find(", failed") != std::string::npos) {
                return true;
            }
        }
        return false;
    }));
    resolver_.answer({{AF_INET, "127.0.0.2"}});
    const auto good = connect(kTarget, kTarget, kHostTimeoutMs);
    ASSERT_TRUE(pump(kHostTimeoutMs + 5000, [&good] { return !good->events.empty(); }));
    EXPECT_EQ(good->events, std::vector<std::string>{"connected 0"});
    EXPECT_FALSE(logged("FULL CDA, pause finished"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, CdaProviderFailingHostTest,
                         ::testing::Values(FailingHost{"UnknownName", "", "nowhere.test", false},
                                           FailingHost{"CertificateForAnotherName", "", "wrong.test", true},
                                           FailingHost{"ClosedPort", "127.0.0.45", "", true}),
                         [](const ::testing::TestParamInfo<FailingHost>& info) {
                             return std::string(info.param.name);
                         });

// Squid resolves the target by its own hosts file; for us the name fails, so only the proxy path
// reaches it. It admits "user" with "secret", which the authentication provider holds for it.
class CdaProviderProxyTest : public CdaProviderTest {
protected:
    static void SetUpTestSuite() {
        proxy_ = std::make_unique<SquidProcess>();
        started_ = proxy_->start("user", "secret", std::string("127.0.0.2 ") + kTarget + "\n");
    }
    static void TearDownTestSuite() { proxy_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(started_) << proxy_->process().output();
        CdaProviderTest::SetUp();
        resolver_.fail(EAI_NONAME);
        JConnectionSpec proxied;
        proxied.proxy =
            sockets::jinet::JProxyDescriptor(sockets::jinet::eProxyHttp, QDString("127.0.0.1"), 0x0100007F,
                                             sockets::jscheduler::IPV6{}, proxy_->port());
        auth_ = providerWith(SquidProcess::kRealm, proxied);
    }

    // Checks that spec goes to kTarget through the proxy.
    void expectThroughTheProxy(const JConnectionSpecPtr& spec) {
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->type, static_cast<uint32_t>(sockets::jinet::eConnectionHttpProxy));
        EXPECT_EQ(spec->port, kTlsPort);
        EXPECT_EQ(spec->proxy.port, proxy_->port());
    }

    std::string proxyText() const { return "127.0.0.1:" + std::to_string(proxy_->port()); }

    static inline std::unique_ptr<SquidProcess> proxy_;
    static inline bool started_ = false;
    sockets::jinet::JAuthProviderPtr auth_;
};

TEST_F(CdaProviderProxyTest, AProxySavedByAnEarlierRunCarriesTheSpec) {
    ASSERT_EQ(inet_.config()
                  ->getPersistentContext()
                  .openConnectionInfoEntry()
                  ->setString("Proxy", proxyText().c_str())
                  .getCode(),
              2000u);
    expectThroughTheProxy(acquire(startProvider(auth_)));
}

#ifdef QD_WITH_GSETTINGS

TEST_F(CdaProviderProxyTest, TheProxyScriptOfTheDesktopSettingsNamesTheProxy) {
    platform::proxyconfig::testing::MemoryGnomeSettings gnome;
    if (gnome.backend() == nullptr) {
        GTEST_SKIP() << "the desktop's proxy schema is not installed";
    }
    const ProxyScriptPeer peer("function FindProxyForURL(url, host) { return 'PROXY " + proxyText() + "'; }");
    ASSERT_NE(peer.port(), 0);
    gnome.setString("org.gnome.system.proxy", "mode", "auto");
    gnome.setString("org.gnome.system.proxy", "autoconfig-url", peer.url().c_str());
    const platform::proxyconfig::ScopedProxySettingsReader reader(gnome.reader());

    expectThroughTheProxy(acquire(startProvider(auth_)));
}

#endif

// A proxy variable written with user information, as many desktops set it, names the proxy all the
// same: the search finds the proxy through it, the proxy's own challenge is answered with the
// library's credentials for it, and the variable's user and password reach neither the proxy nor a
// log line, which names the variable once.
TEST_F(CdaProviderProxyTest, AProxyVariableWithUserInformationNamesTheProxyWithoutIt) {
    const std::string value = "http://envuser:envs3cret@" + proxyText();
    const platform::proxyconfig::ScopedProxySettingsReader reader(
        [&value](platform::proxyconfig::ProxySettings& out) {
            return platform::proxyconfig::applyEnvironmentProxies(
                [&value](const char* name) -> std::optional<std::string> {
                    return std::string(name) == "https_proxy" ? std::optional<std::string>(value)
                                                              : std::nullopt;
                },
                out);
        });
    const size_t earlier = proxy_->accessLog().size();
    QDLogger::setDebugEnabled(true);

    expectThroughTheProxy(acquire(startProvider(auth_)));

    QDLogger::setDebugEnabled(false);
    // Every transaction is logged with its request's headers once it ended: the challenge at once, the
    // tunnel that got through once the stop closed it; both are in before the log is searched.
    for (const sockets::jinet::JConnSpecProviderCdaPtr& provider : providers_) {
        provider->stop();
    }
    const auto ended = [earlier](const std::string& log) {
        return log.size() > earlier && log.find("TCP_DENIED/407", earlier) != std::string::npos &&
               log.find("TCP_TUNNEL", earlier) != std::string::npos;
    };
    EXPECT_TRUE(proxy_->waitForAccessLog(ended)) << proxy_->accessLog();
    const std::string accessLog = proxy_->accessLog();
    for (const char* secret : {"envuser", "envs3cret", "ZW52dXNlcjplbnZzM2NyZXQ" /* Base64 of both */}) {
        EXPECT_EQ(accessLog.find(secret), std::string::npos) << accessLog;
        for (const std::string& line : log_.messages()) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    size_t named = 0;
    for (const std::string& line : log_.messages()) {
        named += line.find("the proxy variable https_proxy names its proxy with user information") !=
                 std::string::npos;
    }
    EXPECT_EQ(named, 1u);
}

TEST_F(CdaProviderProxyTest, ASecondProviderPublishesTheLastGoodSpecAtStartUpWithoutASearch) {
    ASSERT_EQ(inet_.config()
                  ->getPersistentContext()
                  .openConnectionInfoEntry()
                  ->setString("Proxy", proxyText().c_str())
                  .getCode(),
              2000u);
    sockets::jinet::JConnSpecProviderCda& first = startProvider(auth_);
    expectThroughTheProxy(acquire(first));
    first.stop();

    // A store of its own, as a new instance over the same settings has: nothing cached.
    store_ = std::make_shared<sockets::jinet::JConnectionSpecStore>();
    store_->setConfig(inet_.config().get());
    log_.clear();
    expectThroughTheProxy(acquire(startProvider(auth_)));
    EXPECT_TRUE(logged("Started CDA Startup"));
    EXPECT_FALSE(logged("Started FULL CDA"));
}

}  // namespace
}  // namespace qdtest
