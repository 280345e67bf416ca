// The library as one user of it runs it, end to end: started as the SDK interface starts it, it finds
// its way to the servers through the proxy script the desktop settings name and an NTLM-only squid
// (the only party that knows where the ".test" names lead), signs in through a browser stand-in,
// renews expired tokens, sends authorised requests to a server pair that loses one server on the way,
// revokes and signs in again, logs nothing secret, and stops without leaving a thread behind. One
// test, its phases in order on one started library, so that the peers start once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <signal.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpSessionProvider.h"
#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/IHttpExchangeProvider.h"
#include "comm/httpclient/HttpClientSessionProvider.h"
#include "comm/inetapi/InetAPI.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/testing/FakeAuthClock.h"
#include "comm/oauth/testing/FakeAuthorizationFlows.h"
#include "comm/oauth/testing/RecordingAuthListener.h"
#include "comm/oauth/testing/TestCodeGrantSource.h"
#include "platform/proxyconfig/ProxySettings.h"
#include "platform/proxyconfig/testing/MemoryGnomeSettings.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/ICredentialsUiService.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/JPacProcessorCreator.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/integration/ProxyScriptPeer.h"
#include "tests/support/FixedPortLock.h"
#include "tests/support/OAuthServerProcess.h"
#include "tests/support/PacHelperPath.h"
#include "tests/support/SquidProcess.h"
#include "tests/support/TestCertificates.h"

// A namespace of its own: the integration tests are compiled as one unit.
namespace qdtest::library_end_to_end {
namespace {

#ifdef QD_WITH_GSETTINGS

using comm::http::HttpRequest;
using comm::http::auth::HttpAuthProvider;
using comm::http::auth::IHttpAuthorizerPtr;
using comm::http::auth::testing::EventLog;
using comm::http::auth::testing::LoggingRevokeHandler;
using comm::http::auth::testing::LoggingTokenConsumer;
using comm::http::auth::testing::RecordingAuthListener;
using comm::http::auth::testing::TestCodeGrantSource;
using comm::httpclient::IHttpClientSessionPtr;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
namespace JInetInterface = sockets::jinet::JInetInterface;

constexpr char kHosts[] = "127.0.0.1 auth.test\n127.0.0.2 api-a.test\n127.0.0.3 api-b.test\n";
// The proxy user and the password the prompt gives; the password must reach no log line.
constexpr char kProxyUser[] = "tester";
constexpr char kProxyPassword[] = "ntlm-pass-7531";
constexpr uint32_t kPatientMs = 60000;
// Detection looks for an HTTP proxy only to the HTTPS port.
constexpr uint16_t kTlsPort = 443;
constexpr int32_t kGet = 0;
// Requests on the server pair, and the one after whose answer its server is killed.
constexpr int kPairRequests = 40;
constexpr int kKillAfter = 10;
// Past the server's default token lifetime (3600 s).
constexpr uint64_t kPastExpiryMs = 2ULL * 3600 * 1000;

// The leaf of the three names, issued by the test intermediate.
const TestCertificate& serverLeaf() {
    static const std::shared_ptr<const TestCertificate> leaf = TestCertificate::issue(
        CertificateSpec{"auth.test", {"auth.test", "api-a.test", "api-b.test"}},
        TestCertificateSet::instance().leafKey, TestCertificateSet::instance().intermediate.get());
    return *leaf;
}

// The application's proxy-credentials prompt (service 300): answers the test user and password and
// records the scheme of each prompt. Called on the credentials store's threads.
class CountingCredentialsPrompt : public sockets::jinet::ICredentialsUiService {
public:
    uint32_t getServiceId() const override { return sockets::jinet::eServiceCredentialsUi; }
    QDResult showCredentialsRequest(const char* scheme, const char* /*realm*/, const char* /*address*/,
                                    sockets::jinet::JCredentials& credentials, bool* persist) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            schemes_.emplace_back(scheme);
        }
        QD_RETURN_IF_ERROR(credentials.setUser(kProxyUser));
        QD_RETURN_IF_ERROR(credentials.setPassword(kProxyPassword));
        *persist = false;
        return QDError::eNoError;
    }
    void cancelCredentialsRequest() override {}

    // The scheme of every prompt shown, in order.
    std::vector<std::string> schemes() const {
        std::lock_guard<std::mutex> lock(lock_);
        return schemes_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> schemes_;
};

// A token consumer whose answer the test reads: "token <access token>" or "failure <code>".
struct TokenAnswer {
    EventLog log;
    std::shared_ptr<LoggingTokenConsumer> consumer = std::make_shared<LoggingTokenConsumer>("c", log);
};

class LibraryEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (gnome_.backend() == nullptr) {
            GTEST_SKIP() << "the desktop's proxy schema is not installed";
        }
        QDLogger::setDebugEnabled(true);
        ASSERT_TRUE(log_.attach());
        resolver_.fail(EAI_NONAME);
        linksec::testing::trustTestRootInSystemStore();
        ASSERT_TRUE(squid_.startNtlmOnly(kHosts)) << squid_.process().output();
        ASSERT_TRUE(server_.start(&serverLeaf(), {{"127.0.0.2", "a"}, {"127.0.0.3", "b"}}, kTlsPort))
            << server_.process().output();
        script_ = std::make_unique<ProxyScriptPeer>(
            "function FindProxyForURL(url, host) { return 'PROXY 127.0.0.1:" + std::to_string(squid_.port()) +
            "'; }");
        ASSERT_NE(script_->port(), 0);
        gnome_.setString("org.gnome.system.proxy", "mode", "auto");
        gnome_.setString("org.gnome.system.proxy", "autoconfig-url", script_->url().c_str());
        desktopProxies_ = std::make_unique<platform::proxyconfig::ScopedProxySettingsReader>(gnome_.reader());
        threadsBefore_ = sockets::jinet::testing::countThreads();
    }
    void TearDown() override {
        stopLibrary();
        desktopProxies_.reset();
        log_.detach();
        QDLogger::setDebugEnabled(false);
    }

    // The start sequence of the SDK interface, with the test's credentials prompt in instance 0.
    void startLibrary() {
        InetAPI::setSslLibraryInit(1);
        InetAPI::InetConfig config;
        config.regPath = sockets::jinet::testing::JTempSettings::kProductPath;
        config.webAddress = "https://www.vantor.com";
        ASSERT_EQ(InetAPI::initializeWithConfig(config, QDQueryString("", true)).getCode(), 2000u);
        started_ = true;
        ASSERT_EQ(JInetInterface::installService(0, prompt_).getCode(), 2000u);
        const auto inet = std::dynamic_pointer_cast<sockets::jinet::JInetConfig>(
            JInetInterface::getService(0, sockets::jinet::eServiceConfig));
        ASSERT_NE(inet, nullptr);
        for (const sockets::jinet::IScriptProcessorCreatorPtr& creator : inet->getScriptProcessorCreators()) {
            if (const auto pac = std::dynamic_pointer_cast<sockets::jinet::JPacProcessorCreator>(creator)) {
                pac->setHelperPath(pacHelperPath());
            }
        }
        ASSERT_EQ(InetAPI::initializeConnectionSpecMonitor().getCode(), 2000u);
        ASSERT_EQ(comm::http::HttpSessionProvider::initialize(0).getCode(), 2000u);
        comm::http::HttpSessionProvider::registerIoProviderFactory(
            QDString("https"), std::make_shared<comm::http::HttpsIoProviderFactory>());
        ASSERT_EQ(comm::httpclient::HttpClientSessionProvider::initialize().getCode(), 2000u);
        ASSERT_EQ(HttpAuthProvider::initialize().getCode(), 2000u);
        HttpAuthProvider::setPersistAccessToken(false);
        ASSERT_EQ(comm::httpclient::HttpClientSessionProvider().getSharedClientSession(client_).getCode(),
                  2000u);
        ASSERT_EQ(comm::http::HttpSessionProvider().getSharedSession(shared_).getCode(), 2000u);
    }
    // The matching stops in reverse order, after everything the test holds of the library is gone.
    void stopLibrary() {
        if (!started_) {
            return;
        }
        started_ = false;
        session_.reset();
        authorizer_.reset();
        sessions_.clear();
        authorizers_.clear();
        browsers_.clear();
        pair_.reset();
        client_.reset();
        shared_.reset();
        HttpAuthProvider::terminate();
        comm::httpclient::HttpClientSessionProvider::terminate();
        comm::http::HttpSessionProvider::terminate();
        InetAPI::shutdown();
        InetAPI::setSslLibraryInit(0);
    }

    std::string address(const std::string& path) const {
        return "https://auth.test:" + std::to_string(server_.tokenPort()) + path;
    }

    // A code-grant authorizer over state (empty: none) that signs in through a new browser stand-in
    // in mode, with the test's clock; empty (with a failed expectation) when none is made.
    IHttpAuthorizerPtr codeGrantAuthorizer(TestCodeGrantSource::Mode mode,
                                           const QDMemBlock& state = QDMemBlock()) {
        browsers_.push_back(std::make_shared<TestCodeGrantSource>(client_, mode));
        IHttpAuthorizerPtr authorizer;
        EXPECT_EQ(HttpAuthProvider(clock_)
                      .createCodeGrantAuthorizer(client_, address(OAuthServerProcess::kAuthorizePath).c_str(),
                                                 address("/token").c_str(), address("/revoke").c_str(),
                                                 OAuthServerProcess::kClientId, "",
                                                 OAuthServerProcess::kRedirectUri, 0, "read",
                                                 browsers_.back(), state, authorizer)
                      .getCode(),
                  2000u);
        authorizers_.push_back(authorizer);
        return authorizer;
    }
    // An authorised session over the shared client session and authorizer.
    IHttpClientSessionPtr authorisedSession(const IHttpAuthorizerPtr& authorizer) {
        IHttpClientSessionPtr session;
        EXPECT_EQ(
            HttpAuthProvider().createAuthorizedClientSession(client_, false, authorizer, session).getCode(),
            2000u);
        sessions_.push_back(session);
        return session;
    }

    // What one GET of path through session came to, as RecordingAuthListener writes it.
    static std::vector<std::string> get(const IHttpClientSessionPtr& session, const std::string& uri,
                                        const std::string& authorization = "") {
        HttpRequest request;
        request.method = kGet;
        request.uri = uri.c_str();
        if (!authorization.empty()) {
            request.headers.push_back({QDString("Authorization"), QDString(authorization.c_str())});
        }
        const auto listener = std::make_shared<RecordingAuthListener>();
        comm::http::IHttpExchangePtr handle;
        const QDResult started = session->createExchangeRequest(request, nullptr, kPatientMs, false, true,
                                                                nullptr, listener, handle);
        EXPECT_EQ(started.getCode(), 2000u) << started.getText();
        EXPECT_TRUE(listener->waitForOutcomes(1));
        return listener->log.lines();
    }

    // "token <access token>", "failure <code> ..." or "refused <code>": what one token request of
    // authorizer came to; the agent, when one came, in agent.
    static std::string ask(const IHttpAuthorizerPtr& authorizer,
                           comm::http::auth::IHttpAuthTokenAgentPtr* agent = nullptr) {
        TokenAnswer answer;
        const QDResult asked = authorizer->requestToken(answer.consumer);
        if (asked._isQDResultError()) {
            return "refused " + std::to_string(asked.getCode());
        }
        const std::vector<std::string> lines = answer.log.waitForLines(1);
        if (agent != nullptr) {
            *agent = answer.consumer->agent();
        }
        return lines.empty() ? "no answer" : lines.front().substr(2);
    }

    std::string serverLog() const {
        std::string log;
        EXPECT_TRUE(server_.control("GET", "/log", "", &log));
        return log;
    }
    // Entries of the server's log whose text matches pattern (a regular expression over one entry).
    size_t entries(const std::string& pattern) const {
        const std::string log = serverLog();
        const std::regex entry("\\{[^{}]*\\}");
        const std::regex wanted(pattern);
        size_t count = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator();
             ++it) {
            count += std::regex_search(it->str(), wanted) ? 1 : 0;
        }
        return count;
    }
    size_t grants(const std::string& grant) const {
        return entries(R"(\["grant_type", ")" + grant + "\"\\]");
    }
    // The Authorization values the token listener's log holds for "/api/me", in order.
    std::vector<std::string> sentToMe() const {
        const std::string log = serverLog();
        const std::regex entry(R"(\{"path": "/api/me", "authorization": \[([^\]]*)\])");
        std::vector<std::string> sent;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator();
             ++it) {
            sent.push_back((*it)[1].str());
        }
        return sent;
    }

    // Phases.
    void discoverTheProxy();
    void signIn();
    void renewExpiredTokens();
    void failOverOnThePair();
    void revokeAndSignInAgain();
    void checkTheLog();
    void stopEverything();

    platform::proxyconfig::testing::MemoryGnomeSettings gnome_;
    sockets::jinet::testing::JNoMachineProxies noMachineProxies_;
    std::unique_ptr<platform::proxyconfig::ScopedProxySettingsReader> desktopProxies_;
    sockets::jinet::testing::JTempSettings settings_;
    FixedPortLock portLock_;
    sockets::jscheduler::JScriptedResolver resolver_;
    QDLogCapture log_;
    SquidProcess squid_;
    OAuthServerProcess server_;
    std::unique_ptr<ProxyScriptPeer> script_;
    int threadsBefore_ = 0;

    const std::shared_ptr<CountingCredentialsPrompt> prompt_ = std::make_shared<CountingCredentialsPrompt>();
    const std::shared_ptr<comm::http::auth::testing::FakeAuthClock> clock_ =
        std::make_shared<comm::http::auth::testing::FakeAuthClock>();
    bool started_ = false;
    IHttpClientSessionPtr client_;
    comm::http::IHttpSessionOpaquePtr shared_;
    comm::http::IHttpExchangeProviderPtr pair_;
    std::vector<std::shared_ptr<TestCodeGrantSource>> browsers_;
    std::vector<IHttpAuthorizerPtr> authorizers_;
    std::vector<IHttpClientSessionPtr> sessions_;
    IHttpAuthorizerPtr authorizer_;  // the first sign-in's
    IHttpClientSessionPtr session_;  // over authorizer_
};

// The first request finds the proxy by a full detection: only the script names it, and only it
// reaches the ".test" names. NTLM is answered with the prompt's credentials, asked for once.
void LibraryEndToEndTest::discoverTheProxy() {
    EXPECT_THAT(get(client_, address("/api/me")), ElementsAre("answer 401 "));
    bool full = false;
    for (const std::string& message : log_.messages()) {
        full = full || message.rfind("Started FULL CDA", 0) == 0;
    }
    EXPECT_TRUE(full);
    const auto store = std::dynamic_pointer_cast<sockets::jinet::JConnectionSpecStore>(
        JInetInterface::getService(0, sockets::jinet::eServiceConnSpecStore));
    ASSERT_NE(store, nullptr);
    sockets::jinet::JConnectionSpecPtr spec;
    ASSERT_TRUE(store->getCachedSpec(sockets::jinet::eProtocolHttps, spec));
    EXPECT_EQ(spec->type, static_cast<uint32_t>(sockets::jinet::eConnectionHttpProxy));
    EXPECT_EQ(spec->proxy.port, squid_.port());
    EXPECT_THAT(prompt_->schemes(), ElementsAre("NTLM"));
}

// The browser is asked once; one code, one token pair; the request answers 200.
void LibraryEndToEndTest::signIn() {
    authorizer_ = codeGrantAuthorizer(TestCodeGrantSource::Mode::kFollow);
    ASSERT_NE(authorizer_, nullptr);
    session_ = authorisedSession(authorizer_);
    EXPECT_THAT(get(session_, address("/api/me")), ElementsAre(R"(answer 200 {"user": "user"})"));
    ASSERT_EQ(browsers_.size(), 1u);
    EXPECT_EQ(browsers_.back()->addresses().size(), 1u);
    ASSERT_TRUE(browsers_.back()->waitForHandled(1));
    EXPECT_THAT(browsers_.back()->navigations(), ElementsAre("continue", "stop"));
    EXPECT_EQ(entries(R"("path": "/authorize")"), 1u);
    EXPECT_EQ(grants("authorization_code"), 1u);
    EXPECT_EQ(grants("refresh_token"), 0u);
}

// Expired at the server: refused once, renewed once, sent again. Expired by the client's clock:
// renewed before the one send.
void LibraryEndToEndTest::renewExpiredTokens() {
    const size_t sentBefore = sentToMe().size();
    ASSERT_TRUE(server_.control("POST", "/expire", R"({"access_only": true})"));
    EXPECT_THAT(get(session_, address("/api/me")), ElementsAre(R"(answer 200 {"user": "user"})"));
    std::vector<std::string> sent = sentToMe();
    ASSERT_EQ(sent.size(), sentBefore + 2);
    EXPECT_EQ(sent[sentBefore], sent[sentBefore - 1]);  // the expired token, refused
    EXPECT_NE(sent[sentBefore + 1], sent[sentBefore]);
    EXPECT_EQ(grants("refresh_token"), 1u);

    clock_->advance(kPastExpiryMs);
    EXPECT_THAT(get(session_, address("/api/me")), ElementsAre(R"(answer 200 {"user": "user"})"));
    const std::vector<std::string> after = sentToMe();
    ASSERT_EQ(after.size(), sent.size() + 1);
    EXPECT_NE(after.back(), sent.back());
    EXPECT_EQ(grants("refresh_token"), 2u);
    EXPECT_EQ(grants("authorization_code"), 1u);
}

// One request at a time on the pair, each with its sequence number; the server that answered the
// kKillAfter-th dies with its connections. Each request has one outcome; only the first after the
// kill may fail, and then without reaching a server; the rest answer from the other server; no
// request reaches a server twice, and no token traffic comes of it.
void LibraryEndToEndTest::failOverOnThePair() {
    comm::io::ffo::CFFOAddressSet pair;
    pair.add(QDString(), QDString("api-a.test"), QDString("a"));
    pair.add(QDString(), QDString("api-b.test"), QDString("b"));
    pair.ports.push_back(server_.tokenPort());
    ASSERT_EQ(comm::http::HttpsIoProviderFactory().createExchangeProvider(shared_, pair, pair_).getCode(),
              2000u);
    const size_t tokenTraffic = entries(R"re("path": "/(token|authorize|revoke)")re");

    std::string killed;
    std::vector<std::shared_ptr<RecordingAuthListener>> listeners;
    for (int sequence = 1; sequence <= kPairRequests; ++sequence) {
        SCOPED_TRACE("request " + std::to_string(sequence));
        comm::http::auth::IHttpAuthTokenAgentPtr agent;
        ASSERT_THAT(ask(authorizer_, &agent), StartsWith("token "));
        HttpRequest request;
        request.method = kGet;
        request.host = "api-a.test";
        request.uri = "/api/me";
        request.headers.push_back({QDString("X-Sequence"), QDString(std::to_string(sequence).c_str())});
        HttpRequest authorized;
        ASSERT_EQ(agent->generateAuthorizationHeader(request, authorized).getCode(), 2000u);
        listeners.push_back(std::make_shared<RecordingAuthListener>());
        comm::http::IHttpExchangePtr exchange;
        ASSERT_EQ(pair_->createExchange(authorized, nullptr, kPatientMs, false, listeners.back(), exchange)
                      .getCode(),
                  2000u);
        ASSERT_TRUE(listeners.back()->waitForOutcomes(1));
        const std::string heard = listeners.back()->log.lines().front();
        const std::string tagged = "\"sequence\": \"" + std::to_string(sequence) + "\"";
        const auto servedBy = [&](const std::string& listener) {
            return entries("\"listener\": \"" + listener + "\".*" + tagged);
        };
        if (sequence == kKillAfter + 1 && heard.rfind("failure ", 0) == 0) {
            // Lost with the server's connection: a transport failure, and sent nowhere else.
            EXPECT_THAT(heard, StartsWith("failure 40"));
            EXPECT_EQ(entries(tagged), 0u) << heard;
            continue;
        }
        ASSERT_EQ(heard, R"(answer 200 {"user": "user"})");
        if (sequence == kKillAfter) {
            killed = servedBy("a") == 1 ? "a" : "b";
            ASSERT_EQ(servedBy(killed), 1u);
            ASSERT_TRUE(server_.control("POST", "/kill", R"({"listener": ")" + killed + "\"}"));
        } else if (sequence > kKillAfter) {
            EXPECT_EQ(servedBy(killed == "a" ? "b" : "a"), 1u);
        }
    }
    for (const std::shared_ptr<RecordingAuthListener>& listener : listeners) {
        EXPECT_EQ(listener->log.lines().size(), 1u);
    }
    for (int sequence = 1; sequence <= kPairRequests; ++sequence) {
        EXPECT_LE(entries("\"sequence\": \"" + std::to_string(sequence) + "\""), 1u) << sequence;
    }
    EXPECT_EQ(entries(R"re("path": "/(token|authorize|revoke)")re"), tokenTraffic);
}

// Revoked: the server refuses the old tokens, the authorizer refuses further work, and a state kept
// from before restores an authorizer whose refresh is refused. A new sign-in goes through the browser.
void LibraryEndToEndTest::revokeAndSignInAgain() {
    QDMemBlock kept;
    ASSERT_EQ(authorizer_->getPersistentState(kept).getCode(), 2000u);
    comm::http::auth::IHttpAuthTokenAgentPtr agent;
    ASSERT_THAT(ask(authorizer_, &agent), StartsWith("token "));
    HttpRequest probe;
    probe.uri = address("/api/me").c_str();
    HttpRequest old;
    ASSERT_EQ(agent->generateAuthorizationHeader(probe, old).getCode(), 2000u);
    QDString oldAuthorization;
    ASSERT_TRUE(
        sockets::jhttp::JHttpHeaderInterpreter(old.headers).getHeader("Authorization", oldAuthorization));

    EventLog revoked;
    ASSERT_EQ(authorizer_->revoke(std::make_shared<LoggingRevokeHandler>(revoked)).getCode(), 2000u);
    ASSERT_THAT(revoked.waitForLines(1), ElementsAre("handler received"));
    EXPECT_EQ(entries(R"("path": "/revoke")"), 1u);
    EXPECT_THAT(get(client_, address("/api/me"), oldAuthorization.c_str()), ElementsAre("answer 401 "));
    EXPECT_THAT(ask(authorizer_), StartsWith("refused 2035"));

    const IHttpAuthorizerPtr restored = codeGrantAuthorizer(TestCodeGrantSource::Mode::kNeverAnswer, kept);
    ASSERT_NE(restored, nullptr);
    EXPECT_THAT(ask(restored), StartsWith("failure 2003"));
    EXPECT_THAT(ask(restored), StartsWith("refused 2035"));
    // The old refresh token went to the server once and was refused there; the 2035 comes from the
    // revoked authorizer without another try.
    EXPECT_EQ(grants("refresh_token"), 3u);
    EXPECT_TRUE(browsers_.back()->addresses().empty());

    const IHttpClientSessionPtr session =
        authorisedSession(codeGrantAuthorizer(TestCodeGrantSource::Mode::kFollow));
    EXPECT_THAT(get(session, address("/api/me")), ElementsAre(R"(answer 200 {"user": "user"})"));
    EXPECT_EQ(browsers_.back()->addresses().size(), 1u);
    EXPECT_EQ(grants("authorization_code"), 2u);
    EXPECT_THAT(revoked.lines(), ElementsAre("handler received"));
}

// Every record, debug ones included, went to the capture; none holds a code, a token or the
// proxy password (the client secret is empty).
void LibraryEndToEndTest::checkTheLog() {
    const std::vector<std::string> messages = log_.messages();
    EXPECT_FALSE(messages.empty());
    // Every tunnel after the first went with the credentials the prompt gave once.
    EXPECT_THAT(prompt_->schemes(), ElementsAre("NTLM"));
    for (const std::string& message : messages) {
        EXPECT_THAT(message, Not(HasSubstr(OAuthServerProcess::kMarker)));
        EXPECT_THAT(message, Not(HasSubstr(kProxyPassword)));
    }
}

// The stops leave no thread of the library; the peers end. squid logged each tunnel the servers
// accepted, every one opened by NTLM as the test user, and no Basic credentials came its way.
void LibraryEndToEndTest::stopEverything() {
    stopLibrary();
    EXPECT_TRUE(sockets::jinet::testing::threadsAtMostWithin(threadsBefore_));

    std::string accepted;
    ASSERT_TRUE(server_.control("GET", "/accepted", "", &accepted));
    const std::regex count(R"("[a-z]+": (\d+))");
    size_t connections = 0;
    for (auto it = std::sregex_iterator(accepted.begin(), accepted.end(), count);
         it != std::sregex_iterator(); ++it) {
        connections += std::stoul((*it)[1].str());
    }
    ASSERT_GT(connections, 0u);
    // "<code>/<status> <bytes> CONNECT <host:port> <user> ": squid writes a tunnel's line as it closes.
    const std::regex connect(R"(([A-Z_]+)/(\d+) \d+ CONNECT \S+ (\S+) )");
    const auto tunnels = [&](const std::string& log) {
        size_t found = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), connect); it != std::sregex_iterator();
             ++it) {
            found += (*it)[1].str() == "TCP_TUNNEL" && (*it)[2].str() == "200" ? 1 : 0;
        }
        return found;
    };
    EXPECT_TRUE(squid_.waitForAccessLog([&](const std::string& log) { return tunnels(log) >= connections; }));
    const std::string log = squid_.accessLog();
    EXPECT_EQ(tunnels(log), connections) << log;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), connect); it != std::sregex_iterator();
         ++it) {
        SCOPED_TRACE(it->str());
        if ((*it)[2].str() == "407") {
            EXPECT_EQ((*it)[3].str(), "-");
        } else {
            EXPECT_THAT((*it)[3].str(), HasSubstr(kProxyUser));
        }
    }
    EXPECT_THAT(log, HasSubstr("Proxy-Authorization: NTLM "));
    EXPECT_THAT(log, Not(HasSubstr("Proxy-Authorization: Basic")));

    const pid_t peers[] = {squid_.process().pid(), server_.process().pid()};
    squid_.process().stop();
    server_.process().stop();
    script_.reset();
    for (const pid_t peer : peers) {
        // No process is left in the peer's group.
        EXPECT_EQ(::kill(-peer, 0), -1) << peer;
    }
}

TEST_F(LibraryEndToEndTest, SignsInRenewsFailsOverRevokesAndStopsThroughTheProxyScriptAndNtlm) {
    ASSERT_NO_FATAL_FAILURE(startLibrary());
    ASSERT_NO_FATAL_FAILURE(discoverTheProxy());
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(renewExpiredTokens());
    ASSERT_NO_FATAL_FAILURE(failOverOnThePair());
    ASSERT_NO_FATAL_FAILURE(revokeAndSignInAgain());
    checkTheLog();
    stopEverything();
}

#endif

}  // namespace
}  // namespace qdtest::library_end_to_end
