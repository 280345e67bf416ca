// Sign-in and authorised requests through the library's exported functions only, against the strict
// authorization server on loopback: the host's browser is a source of the test's own that, on a thread
// of its own, reports the authorisation address, fetches it through a public session that follows no
// redirect, and reports the server's "Location" as the next navigation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <vantor/vantor.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "endpoint/auth/testing/HostCallbacks.h"
#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "endpoint/sdk/api/testing/RecordingLogListener.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/OAuthServerProcess.h"
#include "tests/support/SharedPeerSuite.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {
namespace {

using endpoint::auth::testing::HeardLines;
using endpoint::auth::testing::HostAutoLoginHandler;
using endpoint::auth::testing::HostRevokeHandler;
using endpoint::auth::testing::HostTokenConsumer;
using endpoint::http::testing::RecordingSimpleHandler;
using endpoint::http::testing::RecordingStreamHandler;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vantor::types::RefPtr;

// Time-outs that only a broken run comes near.
constexpr uint32_t kAuthorizationPatientMs = 20000;

// Writes "response <status> <body>" or "failure <code> <reason>" for every outcome.
class HostResponses : public vantor::http::IHttpSimpleResponseHandler {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* body, size_t size) override {
        heard.add("response " + std::to_string(response->code()) + " " +
                  std::string(static_cast<const char*>(body), size));
    }
    void onFailure(vantor::types::IResult* result) override {
        heard.add("failure " + std::to_string(result->code()) + " " + result->reason());
    }
    HeardLines heard;
};

// A redirect is the answer: the browser reports it instead of following.
class NoRedirects : public vantor::http::IHttpRedirectCallback {
public:
    bool shouldFollowRedirect(uint16_t, const char*) override { return false; }
};

// One fetch's "Location", or empty.
class LocationOf : public vantor::http::IHttpSimpleResponseHandler {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void*, size_t) override {
        RefPtr<vantor::http::IHttpHeaders> headers;
        RefPtr<vantor::types::IString> location;
        std::string found;
        if (response->getHeaders(headers.ref()) == 2000u &&
            headers->getFirstNamedHeader("Location", location.ref()) == 2000u) {
            found = location->c_str();
        }
        finish(found);
    }
    void onFailure(vantor::types::IResult*) override { finish(""); }
    std::string wait() {
        std::unique_lock<std::mutex> guard(lock_);
        done_.wait_for(guard, std::chrono::seconds(60), [&] { return finished_; });
        return location_;
    }

private:
    void finish(std::string location) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            location_ = std::move(location);
            finished_ = true;
            // Under the lock: a waiter that sees this may destroy the helper at once.
            done_.notify_all();
        }
    }
    std::mutex lock_;
    std::condition_variable done_;
    std::string location_;
    bool finished_ = false;
};

// The host's browser. spoil turns the server's redirect into the address reported (identity by
// default); giveUp, when not 0, is reported as the grant failure instead of any navigation. heard holds
// "requested", the answer to every navigation, and "fetch failed".
class HostBrowser : public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    HostBrowser() : thread_([this] { serve(); }) {}
    ~HostBrowser() override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void requestAuthorizationCode(const char* authorizationUri,
                                  vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        RefPtr<vantor::auth::IOAuthCodeGrantConsumer> kept;
        kept.reset(consumer);
        // Notified under the lock, as a test that heard "requested" may destroy the browser at once;
        // heard before the browser's thread can take the request, so that "requested" comes first.
        std::lock_guard<std::mutex> guard(lock_);
        queue_.emplace_back(authorizationUri, std::move(kept));
        heard.add("requested");
        changed_.notify_all();
    }

    // The session it fetches through; set before the first request.
    void use(vantor::http::IHttpSession* session) {
        std::lock_guard<std::mutex> guard(lock_);
        session_.reset(session);
    }

    std::function<std::string(const std::string&)> spoil = [](const std::string& location) {
        return location;
    };
    vantor::RCode giveUp = 0;
    HeardLines heard;

private:
    void serve() {
        std::unique_lock<std::mutex> guard(lock_);
        while (true) {
            changed_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            auto [address, consumer] = std::move(queue_.front());
            queue_.pop_front();
            guard.unlock();
            play(address, consumer.get());
            consumer.reset();
            guard.lock();
        }
    }

    void play(const std::string& address, vantor::auth::IOAuthCodeGrantConsumer* consumer) {
        if (giveUp != 0) {
            consumer->grantAcquisitionFailure(giveUp);
            return;
        }
        heard.add(std::to_string(consumer->inspectNavigation(address.c_str())));
        RefPtr<vantor::http::IHttpRequest> request;
        LocationOf answer;
        RefPtr<vantor::http::IHttpActiveRequest> active;
        if (vantor::http::createRequest(request.ref()) != 2000u ||
            request->setAbsoluteUri(address.c_str()) != 2000u ||
            session_->sendSimpleRequest(request.get(), kAuthorizationPatientMs, &noRedirects_, &answer,
                                        active.ref()) != 2000u) {
            heard.add("fetch failed");
            return;
        }
        const std::string location = answer.wait();
        heard.add(std::to_string(consumer->inspectNavigation(spoil(location).c_str())));
    }

    RefPtr<vantor::http::IHttpSession> session_;
    NoRedirects noRedirects_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<std::string, RefPtr<vantor::auth::IOAuthCodeGrantConsumer>>> queue_;
    bool stopping_ = false;
    std::thread thread_;  // the last member: it starts once the others are made
};

// Answers with the test user's credentials during the request.
class HostCredentials : public vantor::auth::custom::ICustomCredentialsSource {
public:
    void requestCredentials(const char* scope, vantor::auth::ICredentialsConsumer* consumer) override {
        scopes.emplace_back(scope);
        consumer->acceptCredentials(OAuthServerProcess::kUser, OAuthServerProcess::kPassword);
    }
    std::vector<std::string> scopes;
};

// Keeps the consumer of the one request for credentials and answers it with the test user's when the
// test says.
class HostLateCredentials : public vantor::auth::custom::ICustomCredentialsSource {
public:
    void requestCredentials(const char*, vantor::auth::ICredentialsConsumer* consumer) override {
        std::lock_guard<std::mutex> guard(lock_);
        consumer_.reset(consumer);
    }
    bool asked() {
        std::lock_guard<std::mutex> guard(lock_);
        return consumer_.get() != nullptr;
    }
    // Lets go of the consumer without answering.
    void letGo() {
        std::lock_guard<std::mutex> guard(lock_);
        consumer_.reset();
    }
    // False when no request came.
    bool answer() {
        RefPtr<vantor::auth::ICredentialsConsumer> consumer;
        {
            std::lock_guard<std::mutex> guard(lock_);
            consumer = std::move(consumer_);
        }
        if (consumer.get() == nullptr) {
            return false;
        }
        consumer->acceptCredentials(OAuthServerProcess::kUser, OAuthServerProcess::kPassword);
        return true;
    }

private:
    std::mutex lock_;
    RefPtr<vantor::auth::ICredentialsConsumer> consumer_;
};

// Keeps the consumer of every request for a code and never answers it: a sign-in the user never ends.
class HostSilentBrowser : public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    void requestAuthorizationCode(const char*, vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        std::lock_guard<std::mutex> guard(lock_);
        consumers_.emplace_back();
        consumers_.back().reset(consumer);
    }
    bool asked() {
        std::lock_guard<std::mutex> guard(lock_);
        return !consumers_.empty();
    }
    void letGo() {
        std::lock_guard<std::mutex> guard(lock_);
        consumers_.clear();
    }
    // The user gives up at last: every consumer kept hears it, then goes.
    void giveUp() {
        std::vector<RefPtr<vantor::auth::IOAuthCodeGrantConsumer>> consumers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            consumers.swap(consumers_);
        }
        for (const RefPtr<vantor::auth::IOAuthCodeGrantConsumer>& consumer : consumers) {
            consumer->grantAcquisitionFailure(2028);
        }
    }

private:
    std::mutex lock_;
    std::vector<RefPtr<vantor::auth::IOAuthCodeGrantConsumer>> consumers_;
};

// A host whose sign-in stops the library: its credentials source or browser, called on the thread of the
// host's call that starts the sign-in, keeps the consumer and never answers it, has another thread run
// terminate, and waits until terminate has returned, noting what heard() answers by then.
class HostStoppingSignIn : public vantor::auth::custom::ICustomCredentialsSource,
                           public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    explicit HostStoppingSignIn(std::function<std::vector<std::string>()> heard) : heard_(std::move(heard)) {}

    void requestCredentials(const char*, vantor::auth::ICredentialsConsumer* consumer) override {
        credentialsConsumer_.reset(consumer);
        stop();
    }
    void requestAuthorizationCode(const char*, vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        codeConsumer_.reset(consumer);
        stop();
    }
    // Lets go of the consumer without answering.
    void letGo() {
        credentialsConsumer_.reset();
        codeConsumer_.reset();
    }

    // Of the one request: whether it came on the thread that made the host, whether terminate returned
    // in time, and what was heard then.
    bool onCaller = false;
    bool stopped = false;
    std::vector<std::string> heardWhenStopped;

private:
    void stop() {
        onCaller = std::this_thread::get_id() == caller_;
        const auto returned = std::make_shared<std::promise<void>>();
        std::thread stopping([returned] {
            vantor::auth::terminate();
            returned->set_value();
        });
        stopped = returned->get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!stopped) {
            stopping.detach();
            return;
        }
        stopping.join();
        heardWhenStopped = heard_();
    }

    const std::function<std::vector<std::string>()> heard_;
    const std::thread::id caller_ = std::this_thread::get_id();
    RefPtr<vantor::auth::ICredentialsConsumer> credentialsConsumer_;
    RefPtr<vantor::auth::IOAuthCodeGrantConsumer> codeConsumer_;
};

// The kinds of operation a host starts and waits on.
enum class OperationKind { kSimpleRequest, kStreamRequest, kAutoLogin, kTokenAgent, kRevoke };

// One operation of a kind that a host started on an authoriser, with the host's objects it needs.
class HostOperation {
public:
    explicit HostOperation(OperationKind kind) : kind_(kind) {}

    // Starts it on authorizer; target is the address of a request kind. A fatal failure when refused.
    void start(vantor::auth::IHttpAuthorizer* authorizer, const std::string& target) {
        ASSERT_NE(authorizer, nullptr);
        if (kind_ == OperationKind::kTokenAgent) {
            ASSERT_EQ(authorizer->requestTokenAgent(&consumer_), 2000u);
            return;
        }
        if (kind_ == OperationKind::kRevoke) {
            ASSERT_EQ(authorizer->revoke(&revoke_), 2000u);
            return;
        }
        if (kind_ == OperationKind::kAutoLogin) {
            ASSERT_EQ(vantor::auth::utility::requestAutoLoginUrl(
                          authorizer, target.c_str(), "https://t.test/a", &autoLogin_, active_.ref()),
                      2000u);
            return;
        }
        ASSERT_EQ(vantor::auth::http::createAuthorizedHttpSession(authorizer, session_.ref()), 2000u);
        RefPtr<vantor::http::IHttpRequest> request;
        ASSERT_EQ(vantor::http::createRequest(request.ref()), 2000u);
        ASSERT_EQ(request->setAbsoluteUri(target.c_str()), 2000u);
        ASSERT_EQ(kind_ == OperationKind::kSimpleRequest
                      ? session_->sendSimpleRequest(request.get(), kAuthorizationPatientMs, NULL, &simple_,
                                                    active_.ref())
                      : session_->sendStreamRequest(request.get(), kAuthorizationPatientMs, NULL, &stream_,
                                                    active_.ref()),
                  2000u);
    }
    // The host lets go of the request's handle and of the session it made.
    void letGo() {
        active_.reset();
        session_.reset();
    }
    std::vector<std::string> heard() const { return log().lines(); }
    // The names of the threads it heard them on.
    std::vector<std::string> threads() const { return log().threads(); }

private:
    const HeardLines& log() const {
        switch (kind_) {
            case OperationKind::kSimpleRequest:
                return simple_.log;
            case OperationKind::kStreamRequest:
                return stream_.log;
            case OperationKind::kAutoLogin:
                return autoLogin_.heard;
            case OperationKind::kTokenAgent:
                return consumer_.heard;
            case OperationKind::kRevoke:
                break;
        }
        // A revoke.
        return revoke_.heard;
    }

    const OperationKind kind_;
    RefPtr<vantor::http::IHttpSession> session_;
    RefPtr<vantor::http::IHttpActiveRequest> active_;
    RecordingSimpleHandler simple_;
    RecordingStreamHandler stream_;
    HostAutoLoginHandler autoLogin_;
    HostTokenConsumer consumer_;
    HostRevokeHandler revoke_;
};

// How many hold object besides the caller.
template <class T>
uint32_t otherHolders(const RefPtr<T>& object) {
    const uint32_t count = object->retain();
    object->release();
    return count - 2;
}

class SdkAuthorizationTest : public SharedPeerSuite<OAuthServerProcess> {
protected:
    void SetUp() override {
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->control("POST", "/reset", ""));
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        linksec::testing::trustTestRootInSystemStore();
        ASSERT_EQ(vantor::auth::initialize(config()), 2000u);
        vantor::auth::setClientIdentity(OAuthServerProcess::kClientId);
        ASSERT_EQ(vantor::http::createHttpSession(session_.ref()), 2000u);
        browser_.use(session_.get());
        ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&browser_, codeSource_.ref()),
                  2000u);
    }
    void TearDown() override {
        browser_.use(NULL);
        session_.reset();
        codeSource_.reset();
        vantor::auth::terminate();
    }

    virtual vantor::RuntimeConfig config() { return {false, false, NULL}; }

    static std::string address(const std::string& path) {
        return "https://server.test:" + std::to_string(server->tokenPort()) + path;
    }

    // A code-grant authoriser for scope "read" signing in through browser_, restored from state.
    RefPtr<vantor::auth::IHttpAuthorizer> codeGrant(const std::vector<unsigned char>& state = {}) {
        RefPtr<vantor::auth::IHttpAuthorizer> made;
        EXPECT_EQ(vantor::auth::createOAuthCodeGrantAuthorizer(
                      session_.get(), address(OAuthServerProcess::kAuthorizePath).c_str(),
                      address("/token").c_str(), address("/revoke").c_str(), OAuthServerProcess::kRedirectUri,
                      vantor::auth::eRedirectModeNormal, "read", state.data(), state.size(),
                      codeSource_.get(), made.ref()),
                  2000u);
        return made;
    }

    // A credentials authoriser for scope "read" that asks host, which outlives it, for tokens at
    // tokenUri (the server's unless given) and revokes at revokeUri (likewise); its public source goes
    // to source when asked for.
    RefPtr<vantor::auth::IHttpAuthorizer> credentials(
        vantor::auth::custom::ICustomCredentialsSource* host, std::string tokenUri = "",
        std::string revokeUri = "", RefPtr<vantor::auth::ICredentialsSource>* source = NULL) {
        RefPtr<vantor::auth::ICredentialsSource> made;
        EXPECT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(host, made.ref()), 2000u);
        tokenUri = tokenUri.empty() ? address("/token") : tokenUri;
        revokeUri = revokeUri.empty() ? address("/revoke") : revokeUri;
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
        EXPECT_EQ(vantor::auth::createOAuthCredentialsAuthorizer(session_.get(), tokenUri.c_str(),
                                                                 revokeUri.c_str(), "read", NULL, 0,
                                                                 made.get(), authorizer.ref()),
                  2000u);
        if (source != NULL) {
            *source = made;
        }
        return authorizer;
    }
    // A code-grant authoriser for scope "read" over the public source.
    RefPtr<vantor::auth::IHttpAuthorizer> codeGrantOver(vantor::auth::IOAuthCodeGrantSource* source) {
        RefPtr<vantor::auth::IHttpAuthorizer> made;
        EXPECT_EQ(vantor::auth::createOAuthCodeGrantAuthorizer(
                      session_.get(), address(OAuthServerProcess::kAuthorizePath).c_str(),
                      address("/token").c_str(), address("/revoke").c_str(), OAuthServerProcess::kRedirectUri,
                      vantor::auth::eRedirectModeNormal, "read", NULL, 0, source, made.ref()),
                  2000u);
        return made;
    }

    // The end of a case that stopped the library, once the host let go of everything: nothing of the
    // library holds the host's public sources any more (either may be null), and the library runs again
    // for the next case.
    void expectSourcesFreeThenRestart(const RefPtr<vantor::auth::ICredentialsSource>& credentialsSource,
                                      const RefPtr<vantor::auth::IOAuthCodeGrantSource>& codeSource) {
        if (credentialsSource.get() != NULL) {
            EXPECT_EQ(otherHolders(credentialsSource), 0u);
        }
        if (codeSource.get() != NULL) {
            EXPECT_EQ(otherHolders(codeSource), 0u);
        }
        TearDown();
        SetUp();
    }

    // Asks authorizer for a token agent for consumer, which starts a sign-in, then for a revoke, which
    // waits for that sign-in to end.
    static void revokeBehindSignIn(vantor::auth::IHttpAuthorizer* authorizer, HostTokenConsumer& consumer,
                                   HostRevokeHandler& handler) {
        ASSERT_NE(authorizer, nullptr);
        ASSERT_EQ(authorizer->requestTokenAgent(&consumer), 2000u);
        ASSERT_EQ(authorizer->revoke(&handler), 2000u);
    }

    // What a GET of "/api/me" on an authorised session over authorizer comes to.
    std::string getMe(vantor::auth::IHttpAuthorizer* authorizer) {
        RefPtr<vantor::http::IHttpSession> authorized;
        EXPECT_EQ(vantor::auth::http::createAuthorizedHttpSession(authorizer, authorized.ref()), 2000u);
        RefPtr<vantor::http::IHttpRequest> request;
        EXPECT_EQ(vantor::http::createRequest(request.ref()), 2000u);
        EXPECT_EQ(request->setAbsoluteUri(address("/api/me").c_str()), 2000u);
        HostResponses responses;
        RefPtr<vantor::http::IHttpActiveRequest> active;
        if (authorized.get() == nullptr ||
            authorized->sendSimpleRequest(request.get(), kAuthorizationPatientMs, NULL, &responses,
                                          active.ref()) != 2000u) {
            return "not sent";
        }
        return responses.heard.waitForLines(1).at(0);
    }

    static std::vector<unsigned char> stateOf(vantor::auth::IHttpAuthorizer* authorizer) {
        RefPtr<vantor::types::IMemBlock> block;
        EXPECT_EQ(authorizer->getPersistentState(block.ref()), 2000u);
        if (block.get() == nullptr) {
            return {};
        }
        const auto* const bytes = static_cast<const unsigned char*>(block->data());
        return std::vector<unsigned char>(bytes, bytes + block->size());
    }

    // A TLS server for "localhost" on 127.0.0.1 that reads a request on each connection and never
    // answers it.
    static std::unique_ptr<peers::ScriptedHttpPeer> silentServer() {
        const TestCertificateSet& certs = TestCertificateSet::instance();
        return std::make_unique<peers::ScriptedHttpPeer>(
            std::vector<peers::PeerScript>(kSilentConnections, {peers::PeerAction::awaitRequest(),
                                                                peers::PeerAction::awaitText("never")}),
            0x7F000001, 0,
            peers::PeerTls{certs.localhostLeaf->pem(), certs.localhostLeaf->key().privateKeyPem(),
                           certs.intermediate->pem()});
    }
    static constexpr size_t kSilentConnections = 6;

    static std::string serverLog() {
        std::string log;
        EXPECT_TRUE(server->control("GET", "/log", "", &log));
        return log;
    }
    static size_t countOf(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }
    static size_t grantsOf(const std::string& log, const std::string& grant) {
        return countOf(log, R"(["grant_type", ")" + grant + "\"]");
    }

    endpoint::sdk::api::testing::RuntimeSandbox sandbox_;
    sockets::jinet::testing::JNoMachineProxies noProxies_;
    sockets::jscheduler::JScriptedResolver resolver_;
    RefPtr<vantor::http::IHttpSession> session_;
    HostBrowser browser_;
    RefPtr<vantor::auth::IOAuthCodeGrantSource> codeSource_;
};

// The browser signs in, the profile comes back, and the persisted state brings a new authoriser back
// without the browser: it refreshes.
TEST_F(SdkAuthorizationTest, SignsInThroughTheBrowserThenRestoresWithoutIt) {
    RefPtr<vantor::auth::IHttpAuthorizer> signingIn = codeGrant();
    EXPECT_EQ(getMe(signingIn.get()), "response 200 {\"user\": \"user\"}");
    EXPECT_THAT(browser_.heard.lines(), ElementsAre("requested", "2000", "2014"));
    EXPECT_EQ(grantsOf(serverLog(), "authorization_code"), 1u);

    const std::vector<unsigned char> state = stateOf(signingIn.get());
    vantor::auth::EAuthType type = vantor::auth::eAuthTypeCredentials;
    EXPECT_EQ(vantor::auth::getPersistentStateType(state.data(), state.size(), type), 2000u);
    EXPECT_EQ(type, vantor::auth::eAuthTypeCodeGrant);
    signingIn.reset();

    RefPtr<vantor::auth::IHttpAuthorizer> restored = codeGrant(state);
    EXPECT_EQ(getMe(restored.get()), "response 200 {\"user\": \"user\"}");
    EXPECT_EQ(browser_.heard.lines().size(), 3u);
    const std::string log = serverLog();
    EXPECT_EQ(grantsOf(log, "authorization_code"), 1u) << log;
    EXPECT_EQ(grantsOf(log, "refresh_token"), 1u) << log;
}

// Whatever spoils the redirect stops the browser, and the request waiting for the sign-in hears why.
TEST_F(SdkAuthorizationTest, ASpoiltRedirectFailsTheWaitingRequest) {
    const std::string redirect = OAuthServerProcess::kRedirectUri;
    const struct {
        const char* name;
        std::string reported;
        const char* failure;
    } cases[] = {
        {"no query", redirect, "2025 Missing query parameters in response"},
        {"code without state", redirect + "?code=abc", "2025 Missing state in response"},
        {"another state", redirect + "?code=abc&state=other", "2025 Invalid state in response"},
        {"neither code nor error", redirect + "?x=1", "2025 Unrecognized error response"},
        {"error", redirect + "?error=access_denied", "2025 Authorization grant error: access_denied"},
        {"error and description", redirect + "?error=access_denied&error_description=No",
         "2025 Authorization grant error: access_denied, description: \"No\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser_.spoil = [&](const std::string&) { return c.reported; };
        const size_t before = browser_.heard.lines().size();
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant();
        EXPECT_THAT(getMe(authorizer.get()), StartsWith(std::string("failure ") + c.failure));
        const std::vector<std::string> heard = browser_.heard.waitForLines(before + 3);
        EXPECT_EQ(std::vector<std::string>(heard.begin() + before, heard.end()),
                  (std::vector<std::string>{"requested", "2000", "2014"}));
    }
    EXPECT_EQ(grantsOf(serverLog(), "authorization_code"), 0u);
}

// A host that gives up fails the waiting request with its code; one that reads as success with 2001.
TEST_F(SdkAuthorizationTest, AHostThatGivesUpFailsTheWaitingRequest) {
    const struct {
        vantor::RCode given;
        const char* failure;
    } cases[] = {{2028, "failure 2028 Code Grant Failure"},
                 {2020, "failure 2020 Code Grant Failure"},
                 {2000, "failure 2001 Code Grant Failure"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        browser_.giveUp = c.given;
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant();
        EXPECT_THAT(getMe(authorizer.get()), StartsWith(c.failure));
    }
}

// An access token the server let expire is renewed once, by the refresh token, and the request goes
// through; revoking works once.
TEST_F(SdkAuthorizationTest, RenewsAnExpiredTokenAndRevokesOnce) {
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant();
    ASSERT_EQ(getMe(authorizer.get()), "response 200 {\"user\": \"user\"}");
    ASSERT_TRUE(server->control("POST", "/expire", R"({"access_only": true})"));
    EXPECT_EQ(getMe(authorizer.get()), "response 200 {\"user\": \"user\"}");
    const std::string log = serverLog();
    EXPECT_EQ(grantsOf(log, "refresh_token"), 1u) << log;
    EXPECT_EQ(countOf(log, "\"/api/me\""), 3u) << log;

    HostRevokeHandler handler;
    EXPECT_EQ(authorizer->revoke(&handler), 2000u);
    EXPECT_THAT(handler.heard.waitForLines(1), ElementsAre("revoked"));
    EXPECT_EQ(authorizer->revoke(&handler), 2035u);
}

// A revoke once accepted reaches the server and its handler hears it, whether the host lets go of its
// authorised session alone or of the authoriser too, at once.
TEST_F(SdkAuthorizationTest, ARevokeRunsToItsEndWhateverTheHostLetsGoOf) {
    const struct {
        const char* name;
        bool keepsAuthorizer;
    } cases[] = {{"the authorised session", true}, {"the authorised session and the authoriser", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server->control("POST", "/reset", ""));
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant();
        ASSERT_EQ(getMe(authorizer.get()), "response 200 {\"user\": \"user\"}");
        RefPtr<vantor::http::IHttpSession> authorized;
        ASSERT_EQ(vantor::auth::http::createAuthorizedHttpSession(authorizer.get(), authorized.ref()), 2000u);

        HostRevokeHandler handler;
        ASSERT_EQ(authorizer->revoke(&handler), 2000u);
        authorized.reset();
        if (!c.keepsAuthorizer) {
            authorizer.reset();
        }
        EXPECT_THAT(handler.heard.waitForLines(1), ElementsAre("revoked"));
        const std::string log = serverLog();
        EXPECT_EQ(countOf(log, "\"/revoke\""), 1u) << log;
    }
}

// A revoke asked for while a sign-in runs waits for it; the host may let go of the authoriser meanwhile,
// and the sign-in still ends for the request waiting on it, then the revoke.
TEST_F(SdkAuthorizationTest, ARevokeWaitingForASignInRunsOnceTheHostLetGoOfTheAuthoriser) {
    HostLateCredentials host;
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer = credentials(&host);
    HostTokenConsumer consumer;
    HostRevokeHandler handler;
    ASSERT_NO_FATAL_FAILURE(revokeBehindSignIn(authorizer.get(), consumer, handler));
    authorizer.reset();

    ASSERT_TRUE(host.answer());
    EXPECT_THAT(handler.heard.waitForLines(1), ElementsAre("revoked"));
    EXPECT_THAT(consumer.heard.lines(), ElementsAre("agent"));
    const std::string log = serverLog();
    EXPECT_EQ(grantsOf(log, "password"), 1u) << log;
    EXPECT_EQ(countOf(log, "\"/revoke\""), 1u) << log;
}

// A revoke waiting for a sign-in that never ends (the host never answers its credentials source) fails
// at the library's stop, once, whether the host let go of the authoriser before the stop or after it,
// and nothing of it outlives the library (LeakSanitizer sees to the internal authoriser it parked).
TEST_F(SdkAuthorizationTest, ARevokeWaitingForASignInThatNeverEndsFailsAtTheStop) {
    for (const bool letGoFirst : {true, false}) {
        SCOPED_TRACE(letGoFirst ? "let go before the stop" : "let go after the stop");
        HostLateCredentials host;
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer = credentials(&host);
        HostTokenConsumer consumer;
        HostRevokeHandler handler;
        ASSERT_NO_FATAL_FAILURE(revokeBehindSignIn(authorizer.get(), consumer, handler));
        if (letGoFirst) {
            authorizer.reset();
        }

        vantor::auth::terminate();
        EXPECT_THAT(handler.heard.lines(),
                    ElementsAre(StartsWith("failure 2007 Library stopped before the revoke ended at ")));
        authorizer.reset();
        EXPECT_EQ(handler.heard.lines().size(), 1u);
        EXPECT_EQ(countOf(serverLog(), "\"/revoke\""), 0u);
        // The next case runs in a library of its own.
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
    }
}

// Every operation a host can start and wait on hears exactly one outcome at the library's stop at the
// latest, whatever the stop finds it waiting for and whether the host let go of everything before the
// stop or only after it (ending the sign-in then); then nothing of it holds the host's source any more. What
// the sessions' shutdown ends hears that end (2035); what waits for a sign-in that never ends (a credentials
// source that never answers, a browser that keeps the consumer) hears the stop itself (2007). Either comes
// on a notification thread, never on the one that stops the library, before terminate returns.
TEST_F(SdkAuthorizationTest, EveryOperationHearsOneOutcomeAtTheStopAtTheLatest) {
    enum class State { kSignInByCredentials, kSignInByBrowser, kTokenOnItsWay, kInFlight, kQueued };
    const char* const shutDown = "2035 HTTP server agent shut down";
    struct Case {
        OperationKind kind;
        State state;
        bool letGoFirst;
        const char* heard;  // in the one line heard
    };
    std::vector<Case> cases;
    const std::pair<OperationKind, const char*> kinds[] = {
        {OperationKind::kSimpleRequest, "2007 Library stopped before the request ended at "},
        {OperationKind::kStreamRequest, "2007 Library stopped before the request ended at "},
        {OperationKind::kAutoLogin, "2007 Library stopped before the request ended at "},
        {OperationKind::kTokenAgent, "2007 Library stopped before the token request ended at "},
        {OperationKind::kRevoke, "2007 Library stopped before the revoke ended at "},
    };
    for (const auto& [kind, stopped] : kinds) {
        for (const bool letGoFirst : {true, false}) {
            cases.push_back({kind, State::kSignInByCredentials, letGoFirst, stopped});
            cases.push_back({kind, State::kSignInByBrowser, letGoFirst, stopped});
        }
        // A revoke behind a sign-in that failed has nothing to revoke.
        cases.push_back(
            {kind, State::kTokenOnItsWay, true, kind == OperationKind::kRevoke ? "revoked" : shutDown});
        if (kind != OperationKind::kTokenAgent) {
            cases.push_back({kind, State::kInFlight, true, shutDown});
        }
        if (kind != OperationKind::kTokenAgent && kind != OperationKind::kRevoke) {
            cases.push_back({kind, State::kQueued, true, shutDown});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "kind " << static_cast<int>(c.kind) << ", state " << static_cast<int>(c.state)
                     << (c.letGoFirst ? ", let go first" : ""));
        const std::unique_ptr<peers::ScriptedHttpPeer> silent = silentServer();
        ASSERT_NE(silent->port(), 0);
        const std::string slow = "https://localhost:" + std::to_string(silent->port());
        HostLateCredentials late;
        HostCredentials atOnce;
        HostSilentBrowser browser;
        RefPtr<vantor::auth::ICredentialsSource> credentialsSource;
        RefPtr<vantor::auth::IOAuthCodeGrantSource> codeSource;
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
        switch (c.state) {
            case State::kSignInByCredentials:
                authorizer = credentials(&late, "", "", &credentialsSource);
                break;
            case State::kSignInByBrowser:
                ASSERT_EQ(
                    vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&browser, codeSource.ref()),
                    2000u);
                authorizer = codeGrantOver(codeSource.get());
                break;
            case State::kTokenOnItsWay:
                authorizer = credentials(&atOnce, slow + "/token", "", &credentialsSource);
                break;
            case State::kInFlight:
            case State::kQueued:
                authorizer = credentials(&atOnce, "", slow + "/revoke", &credentialsSource);
                ASSERT_EQ(getMe(authorizer.get()), "response 200 {\"user\": \"user\"}");
                break;
        }
        // A revoke waits behind a sign-in only once one runs; two requests take the server's two
        // connections, so that the next one waits in the queue.
        HostOperation starter(OperationKind::kTokenAgent);
        HostOperation fillers[] = {HostOperation(OperationKind::kSimpleRequest),
                                   HostOperation(OperationKind::kSimpleRequest)};
        if (c.kind == OperationKind::kRevoke && c.state != State::kInFlight) {
            ASSERT_NO_FATAL_FAILURE(starter.start(authorizer.get(), ""));
        }
        if (c.state == State::kQueued) {
            for (HostOperation& filler : fillers) {
                ASSERT_NO_FATAL_FAILURE(filler.start(authorizer.get(), slow + "/api/filler"));
            }
            ASSERT_TRUE(silent->waitRequests("GET /api/filler ", 2));
        }
        HostOperation operation(c.kind);
        ASSERT_NO_FATAL_FAILURE(operation.start(authorizer.get(), c.kind == OperationKind::kAutoLogin
                                                                      ? slow + "/api/auto-login"
                                                                      : slow + "/api/slow"));
        switch (c.state) {
            case State::kSignInByCredentials:
                ASSERT_TRUE(late.asked());
                break;
            case State::kSignInByBrowser:
                ASSERT_TRUE(browser.asked());
                break;
            case State::kTokenOnItsWay:
                ASSERT_TRUE(silent->waitRequests("POST /token ", 1));
                break;
            case State::kInFlight:
                ASSERT_TRUE(silent->waitRequests(c.kind == OperationKind::kRevoke ? "POST /revoke "
                                                 : c.kind == OperationKind::kAutoLogin
                                                     ? "POST /api/auto-login "
                                                     : "GET /api/slow ",
                                                 1));
                break;
            case State::kQueued:
                break;
        }
        const auto letGo = [&] {
            operation.letGo();
            starter.letGo();
            for (HostOperation& filler : fillers) {
                filler.letGo();
            }
            authorizer.reset();
            late.letGo();
            browser.letGo();
        };
        if (c.letGoFirst) {
            letGo();
        }

        vantor::auth::terminate();
        // Heard before terminate returned, on a notification thread as every outcome of the library.
        EXPECT_THAT(operation.heard(), ElementsAre(HasSubstr(c.heard)));
        EXPECT_THAT(operation.threads(), ElementsAre(StartsWith("Notify")));
        static_cast<void>(late.answer());
        browser.giveUp();
        letGo();
        EXPECT_EQ(operation.heard().size(), 1u);
        ASSERT_NO_FATAL_FAILURE(expectSourcesFreeThenRestart(credentialsSource, codeSource));
    }
}

// An operation whose start reaches the host's sign-in on the thread of the host's call hears exactly one
// outcome when that sign-in stops the library before the call returns: the stop's, on a notification
// thread, before terminate returned; the call answers that it accepted the operation. The operation is
// remembered for the stop before it starts: remembered only after, it was never told by a stop that
// ended meanwhile.
TEST_F(SdkAuthorizationTest, AnOperationWhoseStartStopsTheLibraryHearsTheStop) {
    const std::pair<OperationKind, const char*> kinds[] = {
        {OperationKind::kSimpleRequest, "2007 Library stopped before the request ended at "},
        {OperationKind::kStreamRequest, "2007 Library stopped before the request ended at "},
        {OperationKind::kAutoLogin, "2007 Library stopped before the request ended at "},
        {OperationKind::kTokenAgent, "2007 Library stopped before the token request ended at "},
    };
    for (const auto& [kind, stopped] : kinds) {
        for (const bool byBrowser : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind)
                                              << (byBrowser ? ", browser" : ", credentials source"));
            HostOperation operation(kind);
            HostStoppingSignIn host([&operation] { return operation.heard(); });
            RefPtr<vantor::auth::ICredentialsSource> credentialsSource;
            RefPtr<vantor::auth::IOAuthCodeGrantSource> codeSource;
            RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
            if (byBrowser) {
                ASSERT_EQ(
                    vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&host, codeSource.ref()),
                    2000u);
                authorizer = codeGrantOver(codeSource.get());
            } else {
                authorizer = credentials(&host, "", "", &credentialsSource);
            }

            ASSERT_NO_FATAL_FAILURE(
                operation.start(authorizer.get(),
                                address(kind == OperationKind::kAutoLogin ? "/api/auto-login" : "/api/me")));
            ASSERT_TRUE(host.onCaller);
            ASSERT_TRUE(host.stopped);
            EXPECT_THAT(host.heardWhenStopped, ElementsAre(HasSubstr(stopped)));
            EXPECT_THAT(operation.heard(), ElementsAre(HasSubstr(stopped)));
            EXPECT_THAT(operation.threads(), ElementsAre(StartsWith("Notify")));

            host.letGo();
            operation.letGo();
            authorizer.reset();
            EXPECT_EQ(operation.heard().size(), 1u);
            ASSERT_NO_FATAL_FAILURE(expectSourcesFreeThenRestart(credentialsSource, codeSource));
        }
    }
}

TEST_F(SdkAuthorizationTest, SignsInWithThePasswordGrant) {
    HostCredentials host;
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer = credentials(&host);
    EXPECT_EQ(getMe(authorizer.get()), "response 200 {\"user\": \"user\"}");
    EXPECT_THAT(host.scopes, ElementsAre("read"));
    const std::vector<unsigned char> state = stateOf(authorizer.get());
    vantor::auth::EAuthType type = vantor::auth::eAuthTypeCodeGrant;
    EXPECT_EQ(vantor::auth::getPersistentStateType(state.data(), state.size(), type), 2000u);
    EXPECT_EQ(type, vantor::auth::eAuthTypeCredentials);
}

// The auto-login address and the ways it is refused; the host may let go of the request at once.
TEST_F(SdkAuthorizationTest, AsksForAnAutoLoginAddress) {
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant();
    ASSERT_EQ(getMe(authorizer.get()), "response 200 {\"user\": \"user\"}");
    const struct {
        const char* name;
        const char* setting;
        const char* heard;
    } cases[] = {
        {"an address", "url",
         "url https://t.test/a?b=1 https://server.test/signed-in?target=https%3A%2F%2Ft.test%2Fa%3Fb%3D1"},
        {"an empty answer", "empty", "failure https://t.test/a?b=1 2025 "},
        {"a refusal", "forbidden", "failure https://t.test/a?b=1 3403 Forbidden (403)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            server->control("POST", "/config", std::string(R"({"auto_login": ")") + c.setting + "\"}"));
        HostAutoLoginHandler handler;
        RefPtr<vantor::http::IHttpActiveRequest> request;
        ASSERT_EQ(
            vantor::auth::utility::requestAutoLoginUrl(authorizer.get(), address("/api/auto-login").c_str(),
                                                       "https://t.test/a?b=1", &handler, request.ref()),
            2000u);
        request.reset();
        EXPECT_THAT(handler.heard.waitForLines(1).at(0), StartsWith(c.heard));
    }
    const std::string log = serverLog();
    EXPECT_EQ(countOf(log, "\"/api/auto-login\""), 3u) << log;
}

// With every record on, nothing the library logs holds the password, a code or a token.
class SdkAuthorizationLogTest : public SdkAuthorizationTest {
protected:
    vantor::RuntimeConfig config() override { return {true, true, &listener_}; }

    endpoint::sdk::api::testing::RecordingLogListener listener_;
};

TEST_F(SdkAuthorizationLogTest, LogsNoSecret) {
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant();
    ASSERT_EQ(getMe(authorizer.get()), "response 200 {\"user\": \"user\"}");
    ASSERT_TRUE(server->control("POST", "/expire", R"({"access_only": true})"));
    ASSERT_EQ(getMe(authorizer.get()), "response 200 {\"user\": \"user\"}");
    HostCredentials host;
    RefPtr<vantor::auth::IHttpAuthorizer> password = credentials(&host);
    ASSERT_EQ(getMe(password.get()), "response 200 {\"user\": \"user\"}");
    // The stop hands every record logged so far to the listener.
    authorizer.reset();
    password.reset();
    TearDown();

    // The secrets as the server received them: codes and refresh tokens in forms, bearer tokens in headers.
    std::vector<std::string> secrets = {OAuthServerProcess::kPassword, OAuthServerProcess::kMarker};
    const std::string log = serverLog();
    for (const std::string& field :
         {std::string(R"(["code", ")"), std::string(R"(["refresh_token", ")"), std::string("Bearer ")}) {
        for (size_t at = log.find(field); at != std::string::npos; at = log.find(field, at + 1)) {
            const size_t start = at + field.size();
            secrets.push_back(log.substr(start, log.find('"', start) - start));
        }
    }
    ASSERT_GE(secrets.size(), 5u) << log;
    const auto events = listener_.events();
    ASSERT_FALSE(events.empty());
    for (const auto& event : events) {
        for (const std::string& secret : secrets) {
            EXPECT_THAT(event.message, ::testing::Not(HasSubstr(secret)));
        }
    }
}

}  // namespace
}  // namespace qdtest
