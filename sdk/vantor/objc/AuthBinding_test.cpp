// The authorisation and runtime classes of the object binding, one table: each case runs binding calls
// and tells what a host would see as one line.
#include <gtest/gtest.h>
#include <vantor/objc/VTRAuth.h>
#include <vantor/objc/VTRAuthHttp.h>
#include <vantor/objc/VTRAuthRuntime.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "endpoint/http/HttpSession.h"
#include "endpoint/sdk/api/CommonRuntime.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "vantor/objc/VTRAuthCodeGrantConsumerImpl.h"
#include "vantor/objc/VTRAuthHttpAuthorizerImpl.h"
#include "vantor/objc/VTRHttpSessionImpl.h"
#include "vantor/objc/testing/ErrorLine.h"
#include "vantor/objc/testing/ScriptedAuthorizer.h"

namespace vantor::objc {
namespace {

using endpoint::sdk::api::types::makeRetained;
using sockets::jinet::testing::countThreadsNamedLike;
using testing::errorLine;
using testing::ScriptedAuthorizer;
using vantor::types::RefPtr;

class NoSource : public VTRAuthCodeGrantSource {
public:
    void requestAuthorizationCode(const std::optional<std::string>&,
                                  const std::shared_ptr<VTRAuthCodeGrantConsumer>&) override {}
};

class CountingDelegate : public VTRAuthHttpAuthorizerDelegate {
public:
    void handleAuthUpdate(const std::shared_ptr<VTRAuthHttpAuthorizer>& authorizer) override {
        updates += authorizer != nullptr ? 1 : 100;
    }
    int updates = 0;
};

class TokenConsumer : public VTRAuthHttpTokenConsumer {
public:
    void acceptTokenAgent(const std::shared_ptr<VTRAuthHttpTokenAgent>&) override { line = "agent"; }
    void authorizationFailed(const std::shared_ptr<Error>& error) override {
        line = "failed " + errorLine(error);
    }
    std::string line = "nothing";
};

class RevokeDelegate : public VTRAuthRevokeHandler {
public:
    void onRevokeReceived() override { line = "revoked"; }
    void onRevokeFailure(const std::shared_ptr<Error>& error) override {
        line = "failed " + errorLine(error);
    }
    std::string line = "nothing";
};

// A public code-grant consumer whose answer to every navigation is fixed.
class FixedNavigationConsumer
    : public endpoint::sdk::api::types::RefCounted<vantor::auth::IOAuthCodeGrantConsumer> {
public:
    explicit FixedNavigationConsumer(RCode answer) : _answer(answer) {}
    RCode inspectNavigation(const char*) override { return _answer; }
    void grantAcquisitionFailure(RCode) override {}

private:
    const RCode _answer;
};

class SilentListener : public VTRAuthLogEventListener {
public:
    void onLog(const std::shared_ptr<VTRAuthLogEvent>&) override {}
};

class AuthBindingTest : public ::testing::Test {
protected:
    // A binding session over a library session that no case sends through.
    static std::shared_ptr<VTRHttpSession> session() {
        RefPtr<vantor::http::IHttpSession> publicSession;
        publicSession.ref() = makeRetained<endpoint::http::HttpSession>(nullptr, 0);
        return std::make_shared<VTRHttpSessionImpl>(std::move(publicSession));
    }

    // A binding authoriser over scripted.
    static std::shared_ptr<VTRAuthCredentialsAuthorizerImpl> authorizerOver(ScriptedAuthorizer* scripted) {
        RefPtr<vantor::auth::IHttpAuthorizer> held;
        held.reset(scripted);
        return std::make_shared<VTRAuthCredentialsAuthorizerImpl>(
            std::move(held), std::make_shared<vantor::auth::CallbackStore>(),
            RefPtr<vantor::auth::ICredentialsSource>());
    }

    endpoint::sdk::api::testing::RuntimeSandbox sandbox_;
    const endpoint::sdk::api::LibraryRuntimeTestPeer peer_{
        std::make_shared<endpoint::sdk::api::testing::RecordingLibraryLayers>()};
};

TEST_F(AuthBindingTest, AnswersAsAHostOfTheBindingSeesIt) {
    const auto codeGrant = [&](std::optional<std::string> redirectUri, int64_t mode) {
        std::shared_ptr<Error> error = std::make_shared<Error>("stale", 1);
        const auto made = VTRAuth::httpAuthorizerWithCodeGrantSource(
            std::make_shared<NoSource>(), session(), "https://server.test/authorize",
            "https://server.test/token", "https://server.test/revoke", redirectUri, mode, std::nullopt,
            std::nullopt, &error);
        return std::to_string(made == nullptr) + " " + errorLine(error);
    };
    const struct {
        const char* name;
        std::function<std::string()> run;
        std::string expected;
    } cases[] = {
        {"a missing redirect address", [&] { return codeGrant(std::nullopt, 0); },
         "1 2005 VTRRCodeInvalidParameter"},
        {"redirect mode 3", [&] { return codeGrant("https://app.test/signed-in", 3); },
         "1 2005 VTRRCodeInvalidParameter"},
        {"redirect mode -1", [&] { return codeGrant("https://app.test/signed-in", -1); },
         "1 2005 VTRRCodeInvalidParameter"},
        {"a valid call before the library started",
         [&] { return codeGrant("https://app.test/signed-in", 1); }, "1 2007 VTRRCodeNotInitialized"},
        {"a missing session",
         [&] {
             std::shared_ptr<Error> error;
             const auto made = VTRAuth::httpAuthorizerWithAuthCode("code", nullptr, "a", "b", "c", "d", 0,
                                                                   std::nullopt, &error);
             return std::to_string(made == nullptr) + " " + errorLine(error);
         },
         "1 2005 The HTTP session is nil"},
        {"a missing credentials source",
         [&] {
             std::shared_ptr<Error> error;
             const auto made = VTRAuth::httpAuthorizerWithCredentialsSource(
                 nullptr, session(), "a", "b", std::nullopt, std::nullopt, &error);
             return std::to_string(made == nullptr) + " " + errorLine(error);
         },
         "1 2005 The credentials source is nil"},
        {"the state type of no data and of bytes that are no state",
         [&] {
             std::shared_ptr<Error> none;
             std::shared_ptr<Error> junk;
             const int64_t ofNone = VTRAuth::getPersistentStateType(std::nullopt, &none);
             const int64_t ofJunk = VTRAuth::getPersistentStateType(std::vector<uint8_t>{1, 2, 3}, &junk);
             return std::to_string(ofNone) + " " + errorLine(none) + " " + std::to_string(ofJunk) + " " +
                    std::to_string(junk != nullptr);
         },
         "-1 2005 VTRRCodeInvalidParameter -1 1"},
        {"an authorised session without authoriser",
         [&] {
             std::shared_ptr<Error> error;
             const auto made = VTRAuthHttp::httpSessionWithAuthorizer(nullptr, &error);
             return std::to_string(made == nullptr) + " " + errorLine(error);
         },
         "1 2005 VTRRCodeInvalidParameter"},
        {"a delegate added twice, and one removed that was never added",
         [&] {
             const auto authorizer = authorizerOver(new ScriptedAuthorizer());
             const auto delegate = std::make_shared<CountingDelegate>();
             std::shared_ptr<Error> first;
             std::shared_ptr<Error> second;
             std::shared_ptr<Error> stranger;
             const bool added = authorizer->addDelegate(delegate, &first);
             const bool again = authorizer->addDelegate(delegate, &second);
             const bool removed = authorizer->removeDelegate(std::make_shared<CountingDelegate>(), &stranger);
             return std::to_string(added) + " " + errorLine(first) + " " + std::to_string(again) + " " +
                    errorLine(second) + " " + std::to_string(removed) + " " + errorLine(stranger);
         },
         "1 no error 0 2009 VTRRCodeExists 0 2008 VTRRCodeNotFound"},
        {"updates reach a delegate until its authoriser object goes, which removes its listener",
         [&] {
             auto* const scripted = new ScriptedAuthorizer();
             RefPtr<vantor::auth::IHttpAuthorizer> kept;
             kept.reset(scripted);
             auto authorizer = authorizerOver(scripted);
             const auto delegate = std::make_shared<CountingDelegate>();
             authorizer->addDelegate(delegate, nullptr);
             vantor::auth::IHttpAuthUpdateListener* const listener = *scripted->listeners.begin();
             listener->handleAuthUpdate();
             authorizer.reset();
             return std::to_string(delegate->updates) + " " + std::to_string(scripted->listeners.size());
         },
         "1 0"},
        {"an update that comes once its authoriser object has gone reaches no delegate",
         [&] {
             auto authorizer = authorizerOver(new ScriptedAuthorizer());
             const auto delegate = std::make_shared<CountingDelegate>();
             vantor::auth::HttpAuthUpdateListener listener(delegate, authorizer);
             listener.handleAuthUpdate();
             authorizer.reset();
             listener.handleAuthUpdate();
             return std::to_string(delegate->updates);
         },
         "1"},
        {"a token answered during the request stays in the store until the authoriser object goes",
         [&] {
             auto* const scripted = new ScriptedAuthorizer();
             scripted->answerAtOnce = true;
             auto authorizer = authorizerOver(scripted);
             const std::weak_ptr<vantor::auth::CallbackStore> store = authorizer->callbackStore();
             const auto consumer = std::make_shared<TokenConsumer>();
             const std::weak_ptr<TokenConsumer> watched = consumer;
             const bool requested = authorizer->requestTokenAgent(consumer, nullptr);
             const size_t kept = store.lock()->size();
             authorizer.reset();
             return std::to_string(requested) + " " + consumer->line + " " + std::to_string(kept) + " " +
                    std::to_string(store.expired());
         },
         "1 failed 2305 VTRRCodeAuthError 1 1"},
        {"a token answered later leaves the store",
         [&] {
             auto* const scripted = new ScriptedAuthorizer();
             const auto authorizer = authorizerOver(scripted);
             const auto consumer = std::make_shared<TokenConsumer>();
             const bool requested = authorizer->requestTokenAgent(consumer, nullptr);
             const size_t waiting = authorizer->callbackStore()->size();
             ScriptedAuthorizer::fail(*ScriptedAuthorizer::acceptedConsumer, 2028);
             return std::to_string(requested) + " " + std::to_string(waiting) + " " + consumer->line + " " +
                    std::to_string(authorizer->callbackStore()->size());
         },
         "1 1 failed 2028 VTRRCodeUserCanceled 0"},
        {"a revocation under way when its authoriser object goes still reaches its delegate, and so does a "
         "token request waiting beside it",
         [&] {
             auto* const scripted = new ScriptedAuthorizer();
             RefPtr<vantor::auth::IHttpAuthorizer> kept;
             kept.reset(scripted);
             auto authorizer = authorizerOver(scripted);
             const std::weak_ptr<vantor::auth::CallbackStore> store = authorizer->callbackStore();
             const auto consumer = std::make_shared<TokenConsumer>();
             const auto revokes = std::make_shared<RevokeDelegate>();
             authorizer->requestTokenAgent(consumer, nullptr);
             authorizer->revoke(revokes, nullptr);
             authorizer.reset();
             const bool storeLived = !store.expired();
             ScriptedAuthorizer::fail(*ScriptedAuthorizer::acceptedConsumer, 2028);
             ScriptedAuthorizer::acceptedHandler->onRevokeReceived();
             return std::to_string(storeLived) + " " + consumer->line + " " + revokes->line + " " +
                    std::to_string(store.expired());
         },
         "1 failed 2028 VTRRCodeUserCanceled revoked 1"},
        {"a revocation answered during the call holds nothing past its authoriser object",
         [&] {
             auto* const scripted = new ScriptedAuthorizer();
             scripted->answerAtOnce = true;
             auto authorizer = authorizerOver(scripted);
             const std::weak_ptr<vantor::auth::CallbackStore> store = authorizer->callbackStore();
             const auto revokes = std::make_shared<RevokeDelegate>();
             const bool revoked = authorizer->revoke(revokes, nullptr);
             authorizer.reset();
             return std::to_string(revoked) + " " + revokes->line + " " + std::to_string(store.expired());
         },
         "1 revoked 1"},
        {"a missing token consumer",
         [&] {
             std::shared_ptr<Error> error;
             const bool requested =
                 authorizerOver(new ScriptedAuthorizer())->requestTokenAgent(nullptr, &error);
             return std::to_string(requested) + " " + errorLine(error);
         },
         "0 2005 The token consumer is nil"},
        {"a navigation to the redirect address ends the grant",
         [&] {
             RefPtr<vantor::auth::IOAuthCodeGrantConsumer> ends;
             ends.ref() = makeRetained<FixedNavigationConsumer>(2014);
             RefPtr<vantor::auth::IOAuthCodeGrantConsumer> goes;
             goes.ref() = makeRetained<FixedNavigationConsumer>(2000);
             std::shared_ptr<Error> ended = std::make_shared<Error>("stale", 1);
             std::shared_ptr<Error> went = std::make_shared<Error>("stale", 1);
             const bool end = VTRAuthCodeGrantConsumerImpl(std::move(ends))
                                  .inspectNavigation("https://app.test/signed-in?code=x", &ended);
             const bool go =
                 VTRAuthCodeGrantConsumerImpl(std::move(goes)).inspectNavigation("https://x/", &went);
             return std::to_string(end) + " " + errorLine(ended) + " " + std::to_string(go) + " " +
                    errorLine(went);
         },
         "0 2014 VTRRCodeEnd 1 no error"},
        {"a start without configuration runs without logging, and a second start is refused",
         [&] {
             std::shared_ptr<Error> first = std::make_shared<Error>("stale", 1);
             std::shared_ptr<Error> second;
             const bool started = VTRAuthRuntime::initialize(nullptr, &first);
             const bool up = endpoint::sdk::api::CommonRuntime::isInitialized();
             // The log coordinator's worker runs only while logging is on.
             const int loggers = countThreadsNamedLike("LogCoordinator");
             const bool again = VTRAuthRuntime::initialize(std::make_shared<VTRAuthRuntimeConfig>(), &second);
             VTRAuthRuntime::terminate();
             return std::to_string(started) + " " + errorLine(first) + " " + std::to_string(up) + " " +
                    std::to_string(loggers) + " " + std::to_string(again) + " " + errorLine(second) + " " +
                    std::to_string(endpoint::sdk::api::CommonRuntime::isInitialized());
         },
         "1 no error 1 0 0 2035 VTRRCodeInvalidState 0"},
        {"a start with logging runs the log worker and retains the listener it took, until terminate",
         [&] {
             const auto taken = std::make_shared<SilentListener>();
             const auto refused = std::make_shared<SilentListener>();
             const auto config = [](const std::shared_ptr<VTRAuthLogEventListener>& listener) {
                 auto made = std::make_shared<VTRAuthRuntimeConfig>();
                 made->setEnableLogging(true);
                 made->setLogListener(listener);
                 return made;
             };
             const bool started = VTRAuthRuntime::initialize(config(taken), nullptr);
             const bool again = VTRAuthRuntime::initialize(config(refused), nullptr);
             const int loggers = countThreadsNamedLike("LogCoordinator");
             const long whileUp = taken.use_count();
             const long refusedWhileUp = refused.use_count();
             VTRAuthRuntime::terminate();
             return std::to_string(started) + " " + std::to_string(again) + " " + std::to_string(loggers) +
                    " " + std::to_string(whileUp) + " " + std::to_string(refusedWhileUp) + " " +
                    std::to_string(taken.use_count());
         },
         "1 0 1 2 1 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

}  // namespace
}  // namespace vantor::objc
