// What a client of the socket providers hears when squid (Basic) refuses it, a GET through the HTTP
// exchange provider or a CONNECT through the HTTPS socket provider: through a connection-spec provider that
// answers a re-acquisition with the connection spec that was just refused (as the detecting provider does
// for its published address), and through the explicit-spec provider, which never answers one. Each case
// counts the transactions squid logged for it. squid is started once for the suite.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/testing/JRecordingCredentialsListener.h"
#include "sockets/jinet/auth/testing/JScriptedCredentialsUI.h"
#include "sockets/jinet/cda/JConnSpecProviderExplicitCreatorBase.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JRecordingConnectListener.h"
#include "sockets/jinet/connect/testing/JRecordingExchangeListener.h"
#include "sockets/jinet/connect/testing/JTlsInetInstance.h"
#include "sockets/jinet/interface/JHttpExchangeProviderCreator.h"
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JScriptedSpecProviderCreator.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jscheduler/JScheduler.h"
#include "tests/integration/ProxyCredentials.h"
#include "tests/integration/SquidSuite.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/SquidProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {
namespace {

using sockets::jinet::JConnectionSpec;
using sockets::jinet::JConnectionSpecPtr;
using SpecCreator = sockets::jinet::testing::JScriptedSpecProviderCreator;
namespace JInetInterface = sockets::jinet::JInetInterface;

// The client's time-out: no case comes near it but those the explicit provider leaves to it.
constexpr uint32_t kClientTimeoutMs = 20000;
// The time-out of the cases that end by it.
constexpr uint32_t kShortTimeoutMs = 3000;
constexpr char kServerTlsHost[] = "server.test";
// A port squid never gets to connect to: it refuses the client first.
constexpr uint16_t kUnreachedPort = 9;

enum class Kind { eGet, eConnect };

const char* nameOf(Kind kind) {
    return kind == Kind::eGet ? "GET" : "CONNECT";
}

// A network instance of the entry points on a scheduler of the test's thread, with the Basic
// authenticator over a credentials store; the case adds the connection-spec provider creator, then
// starts one client: a GET of /page through the HTTP exchange provider, or a connection through
// the HTTPS socket provider, to a loopback address (127.0.0.1 unless given).
class ProxyClientRig {
public:
    ProxyClientRig() {
        EXPECT_EQ(inet_.open().getCode(), 2000u);
        provider_->setCredentialsStore(store_);
        provider_->addFactoryCreator(std::make_shared<sockets::jinet::JBasicAuthFactoryCreator>());
        install(provider_);
    }

    // The store holds "user" with password for squid's realm at spec's proxy.
    void store(const JConnectionSpec& spec, const char* password) {
        const sockets::jinet::JCredentialsKeyPair keys = keysFor(spec);
        for (const auto& key : {keys.realmKey, keys.proxyKey}) {
            sockets::jinet::JCredentialsStoreTestPeer::put(
                *store_, key, sockets::jinet::testing::makeEntry("user", password, "", false));
        }
    }
    static sockets::jinet::JCredentialsKeyPair keysFor(const JConnectionSpec& spec) {
        return sockets::jinet::makeCredentialsKeys("Basic", QDString(SquidProcess::kRealm),
                                                   spec.proxy.toIdString());
    }
    sockets::jinet::JCredentialsStore& credentials() { return *store_; }
    sockets::jscheduler::JScheduler& scheduler() { return scheduler_; }

    void install(const sockets::jinet::IJInetServicePtr& service) {
        ASSERT_EQ(inet_.install(service).getCode(), 2000u);
    }

    void start(Kind kind, uint16_t port, uint32_t timeoutMs = kClientTimeoutMs,
               const std::string& address = "127.0.0.1") {
        kind_ = kind;
        if (kind == Kind::eGet) {
            install(std::make_shared<sockets::jinet::JHttpExchangeProviderCreator>());
            sockets::jinet::IHttpExchangeProviderPtr provider;
            ASSERT_EQ(JInetInterface::createHttpExchangeProvider(inet_.id(), {address.c_str()}, {}, {port},
                                                                 provider)
                          .getCode(),
                      2000u);
            ASSERT_EQ(provider
                          ->exchange(&scheduler_, timeoutMs, {}, QDString("GET"), QDString("/page"), nullptr,
                                     exchangeListener_, exchange_)
                          .getCode(),
                      2000u);
            return;
        }
        install(std::make_shared<sockets::jinet::JHttpsSocketProviderCreator>());
        sockets::jinet::IHttpsSocketProviderPtr provider;
        ASSERT_EQ(JInetInterface::createHttpsSocketProvider(inet_.id(), {address.c_str()}, {kServerTlsHost},
                                                            {port}, provider)
                      .getCode(),
                  2000u);
        ASSERT_EQ(
            provider->connectToServer(&scheduler_, timeoutMs, connectListener_, connector_, -1).getCode(),
            2000u);
    }

    // Runs the scheduler, reading the body as it comes, until the client heard its end.
    void finish() {
        EXPECT_TRUE(runUntil([&] {
            if (kind_ == Kind::eConnect) {
                return !connectListener_->events.empty();
            }
            uint8_t buffer[64];
            uint64_t got = 0;
            while (exchange_->readBody(buffer, sizeof(buffer), &got).getCode() == 2000u && got != 0) {
            }
            const std::vector<std::string> heard = events();
            return !heard.empty() && heard.back().rfind("head ", 0) != 0;
        }));
    }
    // Runs the scheduler until done holds, for the client's time-out at most.
    bool runUntil(const std::function<bool()>& done) {
        for (uint32_t pass = 0; pass < kClientTimeoutMs / 10 && !done(); ++pass) {
            scheduler_.runOnce(10);
        }
        return done();
    }

    // What the client heard, body reports aside (how often a body is reported is the peer's timing).
    std::vector<std::string> events() const {
        if (kind_ == Kind::eConnect) {
            return connectListener_->events;
        }
        std::vector<std::string> heard;
        for (const std::string& event : exchangeListener_->events) {
            if (event != "data") {
                heard.push_back(event);
            }
        }
        return heard;
    }
    // The exchange's failure.
    const QDResult& failure() const { return exchangeListener_->failure; }
    // The connected socket.
    const sockets::jscheduler::JSocketPtr& socket() const { return connectListener_->socket; }

private:
    sockets::jscheduler::JScheduler scheduler_;
    sockets::jinet::testing::JTlsInetInstance inet_;
    const std::shared_ptr<sockets::jinet::JCredentialsStore> store_ =
        std::make_shared<sockets::jinet::JCredentialsStore>();
    const sockets::jinet::JAuthProviderPtr provider_ = std::make_shared<sockets::jinet::JAuthProvider>();
    Kind kind_ = Kind::eGet;
    const std::shared_ptr<sockets::jinet::testing::JRecordingExchangeListener> exchangeListener_ =
        std::make_shared<sockets::jinet::testing::JRecordingExchangeListener>();
    const std::shared_ptr<sockets::jinet::testing::JRecordingConnectListener> connectListener_ =
        std::make_shared<sockets::jinet::testing::JRecordingConnectListener>();
    sockets::jinet::IHttpExchangePtr exchange_;
    sockets::jinet::ISocketConnectorPtr connector_;
};

class ProxyAuthFailuresTest : public SquidSuite {
protected:
    void SetUp() override {
        SquidSuite::SetUp();
        // What earlier suites left in the log is not this suite's.
        (void)transactions();
    }

    // A connection spec for kind to port through squid; with Basic, it names squid's Basic challenge and
    // user credentials.
    static JConnectionSpecPtr proxiedSpec(Kind kind, uint16_t port, bool basic) {
        auto spec = std::make_shared<JConnectionSpec>();
        spec->type = sockets::jinet::eConnectionHttpProxy;
        spec->protocol = kind == Kind::eGet ? sockets::jinet::eProtocolHttp : sockets::jinet::eProtocolHttps;
        spec->port = port;
        spec->proxy = sockets::jinet::JProxyDescriptor(sockets::jinet::eProxyHttp, QDString(), 0x0100007F,
                                                       sockets::jscheduler::IPV6{}, proxy_->port());
        if (basic) {
            spec->authInfo.status = sockets::jinet::eAuthStatusProxy;
            spec->authInfo.scheme = sockets::jinet::eAuthBasic;
            spec->authInfo.credentialKind = sockets::jinet::eCredentialUser;
            spec->authInfo.challenge = QDString("Basic realm=\"corp\"");
        }
        return spec;
    }

    // A scripted connection-spec provider creator for kind.
    std::shared_ptr<SpecCreator> specCreator(Kind kind, const JConnectionSpecPtr& spec) {
        return kind == Kind::eGet ? std::make_shared<SpecCreator>(104, &http_, spec)
                                  : std::make_shared<SpecCreator>(106, &https_, spec);
    }

    // "<status> <method>" of every transaction squid logged since the last call, once squid has logged
    // a request sent after them: nothing of the case's is still to come.
    static std::vector<std::string> transactions() {
        const std::string marker = "marker-" + std::to_string(++markers_);
        (void)loopbackControl(proxy_->port(), "GET", "http://127.0.0.1:9/" + marker, "");
        EXPECT_TRUE(proxy_->waitForAccessLog(
            [&](const std::string& log) { return log.find(marker) != std::string::npos; }));
        const std::string log = proxy_->accessLog();
        std::istringstream lines(log.substr(logged_));
        logged_ = log.size();
        std::vector<std::string> found;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("/marker-") != std::string::npos) {
                continue;
            }
            std::istringstream fields(line);
            std::string time, elapsed, client, action, size, method;
            fields >> time >> elapsed >> client >> action >> size >> method;
            found.push_back(action.substr(action.find('/') + 1) + " " + method);
        }
        return found;
    }

    sockets::jinet::JInetProtocolHttp http_;
    sockets::jinet::JInetProtocolHttps https_;
    static inline size_t logged_ = 0;  // how much of squid's log the cases have read
    static inline int markers_ = 0;
};

struct RefusalCase {
    const char* name;
    bool basic;            // the connection spec names Basic
    const char* password;  // stored; null: nothing
    const char* text;      // what the refusal says first
};

const RefusalCase kRefusalCases[] = {
    {"no authentication info, nothing stored", false, nullptr, "No authenticator"},
    {"a wrong stored password", true, "wrong", "Invalid user credentials for Basic authentication"},
};

// The first line of a result's text.
std::string firstLineOf(const QDResult& result) {
    const std::string text = result.getText();
    return text.substr(0, text.find('\n'));
}

// The provider hands the refused connection spec back at once: the client hears the refusal, once, and
// squid sees one request. An exchange's failure carries the refusal's text; a connect binder logs it.
TEST_F(ProxyAuthFailuresTest, ARefusalEndsTheRequestAtOnceWithItsCause) {
    for (const Kind kind : {Kind::eGet, Kind::eConnect}) {
        for (const RefusalCase& test : kRefusalCases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ", " + test.name);
            QDLogCapture log;
            ASSERT_TRUE(log.attach());
            ProxyClientRig rig;
            const JConnectionSpecPtr spec = proxiedSpec(kind, kUnreachedPort, test.basic);
            if (test.password != nullptr) {
                rig.store(*spec, test.password);
            }
            rig.install(specCreator(kind, spec));
            rig.start(kind, kUnreachedPort);
            rig.finish();

            EXPECT_EQ(transactions(), std::vector<std::string>{std::string("407 ") + nameOf(kind)});
            if (kind == Kind::eGet) {
                EXPECT_EQ(rig.events(), (std::vector<std::string>{"head 407 Proxy Authentication Required",
                                                                  "failed 4005"}));
                EXPECT_EQ(firstLineOf(rig.failure()).rfind(test.text, 0), 0u) << rig.failure().getText();
                continue;
            }
            EXPECT_EQ(rig.events(), std::vector<std::string>{"failed 4005"});
            bool logged = false;
            for (const std::string& message : log.messages()) {
                logged = logged || message.find(test.text) != std::string::npos;
            }
            EXPECT_TRUE(logged);
        }
    }
}

// The explicit provider leaves a re-acquisition unanswered: the acquisition's time-out ends the
// request, and nothing more reaches squid meanwhile.
TEST_F(ProxyAuthFailuresTest, ARefusedConnectThroughTheExplicitSpecEndsAtTheTimeOut) {
    for (const RefusalCase& test : kRefusalCases) {
        SCOPED_TRACE(test.name);
        ProxyClientRig rig;
        const JConnectionSpecPtr spec = proxiedSpec(Kind::eConnect, kUnreachedPort, test.basic);
        if (test.password != nullptr) {
            rig.store(*spec, test.password);
        }
        rig.install(std::make_shared<sockets::jinet::JConnSpecProviderHttpsExplicitCreator>(spec));
        rig.start(Kind::eConnect, kUnreachedPort, kShortTimeoutMs);
        rig.finish();

        EXPECT_EQ(rig.events(), std::vector<std::string>{"failed 2024"});
        EXPECT_EQ(transactions(), std::vector<std::string>{"407 CONNECT"});
    }
}

// The provider answers the re-acquisition only after the user typed the right password at the
// prompt, with the connection spec that was refused: that way is tried again, with the new credentials.
TEST_F(ProxyAuthFailuresTest, ThePasswordTypedAtThePromptIsTriedOnceMore) {
    peers::ScriptedHttpPeer server({peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")});
    ASSERT_NE(server.port(), 0);
    OpensslTlsServer tlsServer;
    ASSERT_TRUE(tlsServer.start(*TestCertificateSet::instance().leaf,
                                {TestCertificateSet::instance().intermediate.get()}, {"-tls1_2", "-www"}))
        << tlsServer.process().output();
    for (const Kind kind : {Kind::eGet, Kind::eConnect}) {
        SCOPED_TRACE(nameOf(kind));
        const uint16_t port = kind == Kind::eGet ? server.port() : tlsServer.port();
        const std::string address = kind == Kind::eGet ? server.host() : "127.0.0.1";
        ProxyClientRig rig;
        const JConnectionSpecPtr spec = proxiedSpec(kind, port, true);
        rig.store(*spec, "wrong");
        const std::string proxyId = spec->proxy.toIdString().c_str();
        const auto ui = std::make_shared<sockets::jinet::testing::JScriptedCredentialsUI>();
        ui->script("Basic", proxyId, {QDError::eNoError, "user", "secret", "", false});
        rig.credentials().setCredentialsUI(ui);
        const std::shared_ptr<SpecCreator> creator = specCreator(kind, nullptr);
        rig.install(creator);
        rig.start(kind, port, kClientTimeoutMs, address);
        ASSERT_EQ(creator->made.size(), 1u);
        SpecCreator::Provider& provider = *creator->made.front();
        ASSERT_TRUE(provider.answer(spec));
        ASSERT_TRUE(rig.runUntil([&] { return provider.calls().size() == 2; }));
        // For the address refused, clear of the resolve flag.
        const std::string reacquired = provider.calls().back();
        EXPECT_EQ(reacquired, "reacquire " + (kind == Kind::eGet ? address : kServerTlsHost) + " 0");

        const auto prompted = std::make_shared<sockets::jinet::testing::JRecordingCredentialsListener>();
        const sockets::jinet::JCredentialsKeyPair keys = ProxyClientRig::keysFor(*spec);
        rig.credentials().promptCredentials(keys.proxyKey, keys.realmKey, &rig.scheduler(), kClientTimeoutMs,
                                            prompted);
        ASSERT_TRUE(rig.runUntil([&] { return prompted->count() != 0; }));
        EXPECT_EQ(prompted->outcomes(), std::vector<std::string>{"acquired user/secret/"});
        ASSERT_TRUE(provider.answer(spec));
        rig.finish();

        if (kind == Kind::eGet) {
            EXPECT_EQ(rig.events(), (std::vector<std::string>{"head 407 Proxy Authentication Required",
                                                              "head 200 OK", "completed"}));
        } else {
            EXPECT_EQ(rig.events(), std::vector<std::string>{"connected 0"});
            ASSERT_NE(rig.socket(), nullptr);
            // squid logs a tunnel once it closes.
            rig.socket()->close();
            EXPECT_TRUE(proxy_->waitForAccessLog([&](const std::string& log) {
                return log.find("TCP_TUNNEL/200", logged_) != std::string::npos;
            }));
        }
        EXPECT_EQ(transactions(), (std::vector<std::string>{std::string("407 ") + nameOf(kind),
                                                            std::string("200 ") + nameOf(kind)}));
        EXPECT_EQ(ui->prompts().size(), 1u);
    }
}

}  // namespace
}  // namespace qdtest
