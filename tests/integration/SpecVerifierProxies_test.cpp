// The connection spec verifier through real proxies that ask for Basic credentials, squid and tinyproxy,
// for HTTP to a scripted peer answering the ping and for HTTPS tunnelled to openssl s_server on
// 127.0.0.2:443. The credentials are in the authentication provider's store. A recorded challenge
// sends the attempt through the authenticating connector at once; without one the plain
// connection meets the proxy's challenge (4005) and the attempt is retried once through the
// authenticating connector, which fails with wrong credentials. The proxies are started once for
// the suite.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JSpecVerifier.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "tests/integration/ProxyCredentials.h"
#include "tests/integration/ProxyPlan.h"
#include "tests/integration/SquidSuite.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TinyproxyProcess.h"

namespace qdtest {
namespace {

using sockets::jinet::JConnectionSpec;
using sockets::jinet::JConnectionSpecPtr;
using sockets::jinet::JSpecExtra;
using sockets::jinet::JSpecExtraPtr;
using sockets::jinet::JSpecVerifier;

constexpr char kTinyproxyRealm[] = "Tinyproxy";

class Outcome : public sockets::jinet::IVerifySpecListener {
public:
    void specVerified() override { text = "verified"; }
    void specFailed(const QDResult& failure) override {
        text = "failed " + std::to_string(failure.getCode());
    }
    void specTimedOut() override { text = "timed out"; }

    std::string text;
};

class SpecVerifierProxiesTest : public SquidSuite {
protected:
    static void SetUpTestSuite() {
        SquidSuite::SetUpTestSuite();
        tinyproxy_ = std::make_unique<TinyproxyProcess>();
        tinyproxyStarted_ = tinyproxy_->start("user", "secret");
    }
    static void TearDownTestSuite() {
        tinyproxy_.reset();
        SquidSuite::TearDownTestSuite();
    }

    void SetUp() override {
        SquidSuite::SetUp();
        ASSERT_TRUE(tinyproxyStarted_) << tinyproxy_->process().output();
        ASSERT_TRUE(log_.attach());
    }
    void TearDown() override {
        log_.detach();
        ERR_clear_error();
    }

    // A Proxy connection spec of protocol through the proxy at proxyPort on 127.0.0.1 to port.
    static JConnectionSpecPtr proxySpec(uint32_t protocol, uint16_t port, uint16_t proxyPort) {
        auto spec = std::make_shared<JConnectionSpec>();
        spec->protocol = protocol;
        spec->type = sockets::jinet::eConnectionHttpProxy;
        spec->port = port;
        spec->proxy = sockets::jinet::JProxyDescriptor(sockets::jinet::eProxyHttp, QDString(), 0x0100007F,
                                                       sockets::jscheduler::IPV6{}, proxyPort);
        return spec;
    }

    // Verifies spec to the test leaves' host name at ipv4 with compiler and provider; the outcome.
    std::string verify(sockets::jinet::ISpecCompiler& compiler, const JConnectionSpecPtr& spec,
                       const JSpecExtraPtr& extra, sockets::jscheduler::IPV4 ipv4,
                       const sockets::jinet::JAuthProviderPtr& provider) {
        Outcome outcome;
        std::shared_ptr<JSpecVerifier> verifier;
        EXPECT_EQ(JSpecVerifier::create(verifier).getCode(), 2000u);
        verifier->setSpec(spec, extra);
        verifier->setTarget(
            std::make_shared<sockets::jinet::JAddress>(network_.config().getAddressResolver(),
                                                       QDString(kTlsHost), ipv4, sockets::jscheduler::IPV6{}),
            nullptr);
        verifier->setConfig(&network_.config());
        verifier->setCompiler(&compiler);
        verifier->setAuthProvider(provider);
        verifier->setListener(&outcome);
        verifier->verify(&network_.scheduler(), JSpecVerifier::kMaxTimeoutMs);
        for (int pass = 0; pass < 3000 && outcome.text.empty(); ++pass) {
            network_.scheduler().runOnce(10);
        }
        return outcome.text;
    }

    // How many logged lines begin with prefix.
    int countLogged(const std::string& prefix) const {
        const std::vector<std::string> messages = log_.messages();
        return static_cast<int>(
            std::count_if(messages.begin(), messages.end(),
                          [&](const std::string& message) { return message.rfind(prefix, 0) == 0; }));
    }

    static inline std::unique_ptr<TinyproxyProcess> tinyproxy_;  // admits "user" with "secret"
    static inline bool tinyproxyStarted_ = false;
    ProxyTestNetwork network_;
    QDLogCapture log_;
};

TEST_F(SpecVerifierProxiesTest, AProxySpecIsVerifiedThroughTheAuthenticatingConnector) {
    const FixedPortLock fixedPorts;
    OpensslTlsServer tlsServer;
    if (!tlsServer.start(*TestCertificateSet::instance().leaf,
                         {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2"}, "127.0.0.2:443")) {
        GTEST_SKIP() << "cannot listen on 127.0.0.2:443: " << tlsServer.process().output();
    }
    sockets::jinet::JInetProtocolHttp http;
    sockets::jinet::JInetProtocolHttps https;
    const std::vector<QDString> squidChallenges{QDString("Basic realm=\"corp\""), QDString("NTLM")};
    const std::vector<QDString> tinyproxyChallenges{QDString("Basic realm=\"Tinyproxy\"")};
    const struct Proxy {
        const char* name;
        uint16_t port;
        const char* realm;
        const std::vector<QDString>& challenges;
    } proxies[] = {{"squid", proxy_->port(), SquidProcess::kRealm, squidChallenges},
                   {"tinyproxy", tinyproxy_->port(), kTinyproxyRealm, tinyproxyChallenges}};
    const struct Case {
        const char* name;
        bool recorded;         // the proxy's challenge is known before the attempt
        const char* password;  // in the provider's store
        const char* outcome;
    } cases[] = {
        {"recorded challenge", true, "secret", "verified"},
        {"no recorded challenge", false, "secret", "verified"},
        {"wrong credentials", false, "wrong", "failed 4005"},
    };
    for (const Proxy& proxy : proxies) {
        for (const bool overTls : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(proxy.name) + (overTls ? " HTTPS " : " HTTP ") + c.name);
                log_.clear();
                peers::ScriptedHttpPeer pingPeer({peers::respondWith(
                    "HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\nresponse=0&jedi=100", {}, true)});
                ASSERT_NE(pingPeer.port(), 0u);
                const JConnectionSpecPtr spec =
                    overTls ? proxySpec(sockets::jinet::eProtocolHttps, 443, proxy.port)
                            : proxySpec(sockets::jinet::eProtocolHttp, pingPeer.port(), proxy.port);
                const auto extra = std::make_shared<JSpecExtra>();
                if (c.recorded) {
                    extra->status = 407;
                    extra->challenges = proxy.challenges;
                }
                const std::string outcome =
                    verify(overTls ? static_cast<sockets::jinet::ISpecCompiler&>(https) : http, spec, extra,
                           overTls ? 0x0200007F : htonl(pingPeer.address()),
                           providerWith(proxy.realm, *spec, c.password));

                EXPECT_EQ(outcome, c.outcome) << tlsServer.process().output();
                EXPECT_EQ(extra->verified, outcome == "verified");
                // One attempt, through the authenticating connector once: at once with a recorded
                // challenge, else after the plain connection met it (an authenticated tunnel then
                // clears the challenge, a refused one leaves it recorded).
                EXPECT_EQ(countLogged("Verifying: "), 1);
                EXPECT_EQ(countLogged("JAuthResolveConnector: proxy "), 1);
                if (!c.recorded && outcome != "verified") {
                    EXPECT_EQ(extra->challenges, proxy.challenges);
                }
                EXPECT_EQ(countLogged("Verified: "), outcome == "verified" ? 1 : 0);
                EXPECT_EQ(countLogged("Failed: "), outcome == "verified" ? 0 : 1);
                if (!overTls && outcome == "verified") {
                    ASSERT_TRUE(pingPeer.waitDone());
                    const std::vector<std::string> heads = pingPeer.requestHeads(0);
                    ASSERT_EQ(heads.size(), 1u);
                    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")),
                              "GET /Jedi?request=ping&jedi=100 HTTP/1.1");
                }
            }
        }
    }
}

}  // namespace
}  // namespace qdtest
