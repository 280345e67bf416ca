// The authorisation and runtime classes of the object binding, as tables: each case runs binding calls
// and tells what a host would see as one line; the one-shot delegates' table runs over the library itself.
#include <gtest/gtest.h>
#include <vantor/objc/VTRAuth.h>
#include <vantor/objc/VTRAuthHttp.h>
#include <vantor/objc/VTRAuthRuntime.h>
#include <vantor/objc/VTRHttp.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "endpoint/http/HttpSession.h"
#include "endpoint/sdk/api/CommonRuntime.h"
#include "endpoint/sdk/api/LibraryRuntime.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "vantor/objc/VTRAuthCodeGrantConsumerImpl.h"
#include "vantor/objc/VTRAuthHttpAuthorizerImpl.h"
#include "vantor/objc/VTRHttpSessionImpl.h"
#include "vantor/objc/testing/ErrorLine.h"
#include "vantor/objc/testing/ScriptedAuthorizer.h"

namespace vantor::objc {
namespace {

using endpoint::sdk::api::types::makeRetained;
using sockets::jinet::testing::countThreadsNamedLike;
using sockets::jinet::testing::noThreadNamedLikeWithin;
using testing::errorLine;
using testing::ScriptedAuthorizer;
using vantor::types::RefPtr;

// A code-grant source that never answers. The cases that use it are refused before any code would
// be asked for.
class NoSource : public VTRAuthCodeGrantSource {
public:
    void requestAuthorizationCode(const std::optional<std::string>&,
                                  const std::shared_ptr<VTRAuthCodeGrantConsumer>&) override {}
};

class CountingDelegate : public VTRAuthHttpAuthorizerDelegate {
public:
    void handleAuthUpdate(const std::shared_ptr<VTRAuthHttpAuthorizer>& authorizer) override {
        // Adds 100 for a null authoriser, so a single null update turns an expected 1 into 101
        // instead of passing unseen.
        updates += authorizer != nullptr ? 1 : 100;
    }
    int updates = 0;
};

// line with answer added: every answer a delegate heard, in order, joined by " / ".
void hear(std::string& line, const std::string& answer) {
    // For example, "agent" followed by "failed 2028 X" reads "agent / failed 2028 X". A line still
    // reading "nothing" means no answer came.
    line = line == "nothing" ? answer : line + " / " + answer;
}

// Records, in order, what a token request's consumer heard.
class TokenConsumer : public VTRAuthHttpTokenConsumer {
public:
    void acceptTokenAgent(const std::shared_ptr<VTRAuthHttpTokenAgent>&) override { hear(line, "agent"); }
    void authorizationFailed(const std::shared_ptr<Error>& error) override {
        hear(line, "failed " + errorLine(error));
    }
    std::string line = "nothing";
};

// Records, in order, what a revoke's handler heard.
class RevokeDelegate : public VTRAuthRevokeHandler {
public:
    void onRevokeReceived() override { hear(line, "revoked"); }
    void onRevokeFailure(const std::shared_ptr<Error>& error) override {
        hear(line, "failed " + errorLine(error));
    }
    std::string line = "nothing";
};

// A host's source of credentials whose user declines every sign-in: at once, or when the host says so.
class DecliningSource : public VTRAuthCredentialsSource {
public:
    explicit DecliningSource(bool atOnce) : _atOnce(atOnce) {}
    void requestCredentials(const std::optional<std::string>&,
                            const std::shared_ptr<VTRAuthCredentialsConsumer>& consumer) override {
        // Declining at once answers inside requestCredentials, during the library's own call.
        // Otherwise the consumer is held until declineKept.
        if (_atOnce) {
            decline(*consumer);
        } else {
            _kept = consumer;
        }
    }
    // Declines the sign-in kept, if there is one, and lets go of its consumer.
    void declineKept() {
        // exchange empties _kept before declining, so a later call declines nothing. The outcome
        // test relies on this when it declines once more after the stop.
        if (const auto kept = std::exchange(_kept, nullptr)) {
            decline(*kept);
        }
    }

private:
    static void decline(VTRAuthCredentialsConsumer& consumer) {
        // The tables expect this code back from the binding as "2028 VTRRCodeUserCanceled".
        consumer.credentialsNotAvailable(std::make_shared<Error>("host", 2028));
    }

    const bool _atOnce;
    std::shared_ptr<VTRAuthCredentialsConsumer> _kept;
};

// A public code-grant consumer whose answer to every navigation is fixed.
class FixedNavigationConsumer
    : public endpoint::sdk::api::types::RefCounted<vantor::auth::IOAuthCodeGrantConsumer> {
public:
    // The navigation case builds one of these answering 2014 and one answering 2000.
    explicit FixedNavigationConsumer(RCode answer) : _answer(answer) {}
    RCode inspectNavigation(const char*) override { return _answer; }
    void grantAcquisitionFailure(RCode) override {}

private:
    const RCode _answer;
};

// Drops every record. The runtime case looks only at who holds the listener and whether the log
// worker runs.
class SilentListener : public VTRAuthLogEventListener {
public:
    void onLog(const std::shared_ptr<VTRAuthLogEvent>&) override {}
};

class AuthBindingTest : public ::testing::Test {
protected:
    // A binding session over a library session that no case sends through.
    static std::shared_ptr<VTRHttpSession> session() {
        RefPtr<vantor::http::IHttpSession> publicSession;
        // The object from makeRetained is stored through ref() and then moved into the binding
        // session.
        publicSession.ref() = makeRetained<endpoint::http::HttpSession>(nullptr, 0);
        return std::make_shared<VTRHttpSessionImpl>(std::move(publicSession));
    }

    // A binding authoriser over scripted.
    static std::shared_ptr<VTRAuthCredentialsAuthorizerImpl> authorizerOver(ScriptedAuthorizer* scripted) {
        RefPtr<vantor::auth::IHttpAuthorizer> held;
        held.reset(scripted);
        // Each call makes a fresh CallbackStore and passes an empty credentials-source RefPtr.
        // held is the only reference this function takes on scripted.
        return std::make_shared<VTRAuthCredentialsAuthorizerImpl>(
            std::move(held), std::make_shared<vantor::auth::CallbackStore>(),
            RefPtr<vantor::auth::ICredentialsSource>());
    }

    endpoint::sdk::api::testing::RuntimeSandbox sandbox_;
    const endpoint::sdk::api::LibraryRuntimeTestPeer peer_{
        std::make_shared<endpoint::sdk::api::testing::RecordingLibraryLayers>()};
};

TEST_F(AuthBindingTest, AnswersAsAHostOfTheBindingSeesIt) {
    // error starts as a ("stale", 1) error, so the line shows whether the call wrote an error of
    // its own; an untouched error would read as the stale one.
    const auto codeGrant = [&](std::optional<std::string> redirectUri, int64_t mode) {
        std::shared_ptr<Error> error = std::make_shared<Error>("stale", 1);
        const auto made = VTRAuth::httpAuthorizerWithCodeGrantSource(
            std::make_shared<NoSource>(), session(), "https://server.test/authorize",
            "https://server.test/token", "https://server.test/revoke", redirectUri, mode, std::nullopt,
            std::nullopt, &error);
        // The line starts with 1 when no authoriser was made, followed by the error as errorLine
        // renders it.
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
             // error starts empty, so the line holds only what the call set.
             std::shared_ptr<Error> error;
             // A null session is refused with the session's fixed nil text rather than the generic
             // parameter text.
             const auto made = VTRAuth::httpAuthorizerWithAuthCode("code", nullptr, "a", "b", "c", "d", 0,
                                                                   std::nullopt, &error);
             return std::to_string(made == nullptr) + " " + errorLine(error);
         },
         "1 2005 The HTTP session is nil"},
        {"a missing credentials source",
         [&] {
             std::shared_ptr<Error> error;
             // A null credentials source is refused in the same way, with its own nil text.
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
             // For no data the line checks the exact error. For the bytes {1, 2, 3} it checks only
             // that some error was set, and both must give -1.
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
             // Adding the same delegate twice must fail the second time with 2009. Removing a
             // delegate that was never added must fail with 2008, not with no error.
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
             // kept holds scripted as well, so its listener set can still be read after the
             // authoriser object is reset.
             kept.reset(scripted);
             auto authorizer = authorizerOver(scripted);
             const auto delegate = std::make_shared<CountingDelegate>();
             authorizer->addDelegate(delegate, nullptr);
             // addDelegate registered a listener on scripted. The case calls that listener
             // directly, as the library would.
             vantor::auth::IHttpAuthUpdateListener* const listener = *scripted->listeners.begin();
             listener->handleAuthUpdate();
             // Dropping the authoriser object must unregister its listener. The final 0 is the
             // size of scripted's listener set, and updates stays 1.
             authorizer.reset();
             return std::to_string(delegate->updates) + " " + std::to_string(scripted->listeners.size());
         },
         "1 0"},
        {"an update that comes once its authoriser object has gone reaches no delegate",
         [&] {
             auto authorizer = authorizerOver(new ScriptedAuthorizer());
             const auto delegate = std::make_shared<CountingDelegate>();
             // A listener built directly over the delegate and the authoriser. The update sent
             // after the test resets its reference must not reach the delegate, so the count stays
             // 1.
             vantor::auth::HttpAuthUpdateListener listener(delegate, authorizer);
             listener.handleAuthUpdate();
             authorizer.reset();
             listener.handleAuthUpdate();
             return std::to_string(delegate->updates);
         },
         "1"},
        // A token at hand answers every request of a signed-in host so: nothing may pile up.
        {"tokens answered during their requests leave the store at once",
         [&] {
             auto* const scripted = new ScriptedAuthorizer();
             // answerAtOnce makes scripted answer inside each request. Every consumer has heard
             // its failure before requestTokenAgent returns.
             scripted->answerAtOnce = true;
             auto authorizer = authorizerOver(scripted);
             // A weak pointer, so expired() after the reset shows whether anything besides the
             // authoriser object held the store.
             const std::weak_ptr<vantor::auth::CallbackStore> store = authorizer->callbackStore();
             std::string heard;
             for (int request = 0; request < 3; ++request) {
                 const auto consumer = std::make_shared<TokenConsumer>();
                 heard += std::to_string(authorizer->requestTokenAgent(consumer, nullptr)) + " " +
                          consumer->line + ", ";
             }
             // A size of 0 after three answered requests shows that each answered token left the
             // store at once.
             const size_t kept = store.lock()->size();
             authorizer.reset();
             // expired() reading 1 shows the store went with the authoriser object.
             return heard + std::to_string(kept) + " " + std::to_string(store.expired());
         },
         "1 failed 2305 VTRRCodeAuthError, 1 failed 2305 VTRRCodeAuthError, "
         "1 failed 2305 VTRRCodeAuthError, 0 1"},
        {"requests the library refuses leave nothing in the store",
         [&] {
             auto* const scripted = new ScriptedAuthorizer();
             // The library refuses every request, so neither the token request nor the revoke is
             // accepted.
             scripted->refuseWith = kRCodeNotInitialized;
             const auto authorizer = authorizerOver(scripted);
             std::shared_ptr<Error> tokenError;
             std::shared_ptr<Error> revokeError;
             const bool requested =
                 authorizer->requestTokenAgent(std::make_shared<TokenConsumer>(), &tokenError);
             const bool revoked = authorizer->revoke(std::make_shared<RevokeDelegate>(), &revokeError);
             // A store size of 0 shows that a refused request leaves neither its consumer nor its
             // handler waiting there.
             return std::to_string(requested) + " " + errorLine(tokenError) + " " + std::to_string(revoked) +
                    " " + errorLine(revokeError) + " " + std::to_string(authorizer->callbackStore()->size());
         },
         "0 2007 VTRRCodeNotInitialized 0 2007 VTRRCodeNotInitialized 0"},
        {"a token answered later leaves the store",
         [&] {
             auto* const scripted = new ScriptedAuthorizer();
             const auto authorizer = authorizerOver(scripted);
             const auto consumer = std::make_shared<TokenConsumer>();
             const bool requested = authorizer->requestTokenAgent(consumer, nullptr);
             // The unanswered request waits in the store, so waiting is 1.
             const size_t waiting = authorizer->callbackStore()->size();
             // Answers the consumer that scripted accepted with 2028. The store must then be empty
             // and the consumer must have heard exactly that failure.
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
             // kept holds scripted past authorizer.reset(), so the accepted consumer and handler
             // can still be answered afterwards.
             kept.reset(scripted);
             auto authorizer = authorizerOver(scripted);
             const std::weak_ptr<vantor::auth::CallbackStore> store = authorizer->callbackStore();
             const auto consumer = std::make_shared<TokenConsumer>();
             const auto revokes = std::make_shared<RevokeDelegate>();
             authorizer->requestTokenAgent(consumer, nullptr);
             authorizer->revoke(revokes, nullptr);
             authorizer.reset();
             // The store must outlive the authoriser object while a token request and a revoke
             // still wait in it.
             const bool storeLived = !store.expired();
             ScriptedAuthorizer::fail(*ScriptedAuthorizer::acceptedConsumer, 2028);
             ScriptedAuthorizer::acceptedHandler->onRevokeReceived();
             // store.expired() is read only after both answers, and the expected 1 shows that
             // nothing held the store past them.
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
             // The revoke was answered during the call, so nothing was left waiting and the store
             // is empty.
             const size_t kept = store.lock()->size();
             authorizer.reset();
             return std::to_string(revoked) + " " + revokes->line + " " + std::to_string(kept) + " " +
                    std::to_string(store.expired());
         },
         "1 revoked 0 1"},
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
             // The binding turns the 2014 answer into false with a VTRRCodeEnd error, and the 2000
             // answer into true. went starts stale, so "no error" shows the call cleared it.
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
             // A null configuration still starts the library, and isInitialized must then read 1.
             const bool started = VTRAuthRuntime::initialize(nullptr, &first);
             const bool up = endpoint::sdk::api::CommonRuntime::isInitialized();
             // The log coordinator's worker runs only while logging is on; one that a stop joined
             // leaves the thread list within a moment.
             const bool noLogger = noThreadNamedLikeWithin("LogCoordinator");
             // A second start while running is refused with 2035 and leaves the first start in
             // place.
             const bool again = VTRAuthRuntime::initialize(std::make_shared<VTRAuthRuntimeConfig>(), &second);
             // After terminate, isInitialized must read 0, which ends the line.
             VTRAuthRuntime::terminate();
             return std::to_string(started) + " " + errorLine(first) + " " + std::to_string(up) + " " +
                    std::to_string(noLogger) + " " + std::to_string(again) + " " + errorLine(second) + " " +
                    std::to_string(endpoint::sdk::api::CommonRuntime::isInitialized());
         },
         "1 no error 1 1 0 2035 VTRRCodeInvalidState 0"},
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
             // The second start is refused, so refused must never be retained. Its use count stays
             // 1, the test's own reference.
             const bool again = VTRAuthRuntime::initialize(config(refused), nullptr);
             const int loggers = countThreadsNamedLike("LogCoordinator");
             // 2 is the test's reference plus the one the running library holds. After terminate
             // the count is back to 1.
             const long whileUp = taken.use_count();
             const long refusedWhileUp = refused.use_count();
             VTRAuthRuntime::terminate();
             return std::to_string(started) + " " + std::to_string(again) + " " + std::to_string(loggers) +
                    " " + std::to_string(whileUp) + " " + std::to_string(refusedWhileUp) + " " +
                    std::to_string(taken.use_count()) + " " +
                    std::to_string(noThreadNamedLikeWithin("LogCoordinator"));
         },
         "1 0 1 2 1 1 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is compared as one whole line, so a mismatch shows every part of it.
        // SCOPED_TRACE names the case in the failure.
        EXPECT_EQ(c.run(), c.expected);
    }
}

// The library itself under the binding, over its real layers: what a host hears of the one-shot
// delegates it handed an authoriser object, whatever it let go of before the answer, and that nothing of
// them is left once the library stopped and the host let go of the rest.
class AuthBindingOutcomeTest : public ::testing::Test {
protected:
    // Which of the host's references is dropped before the answer comes: the authoriser object,
    // the authorised session, or both.
    enum class LetGo { kAuthorizer, kSession, kBoth };
    // When the source declines: inside requestCredentials, through declineKept before the stop, or
    // only once terminate has run.
    enum class Outcome { kDuringTheCall, kLater, kAtTheStop };

    // Asks a credentials authoriser for a token agent, which starts a sign-in, and with revokes for a
    // revoke too, which waits for that sign-in; lets go of what letGo says once the library accepted
    // them; has the user decline the sign-in as outcome says; stops the library, then declines again.
    // The line: whether the library accepted, what each delegate heard, and whether anything of the
    // authoriser object, its store, its source or the delegates is left once the host let go of all.
    static std::string hostHears(bool revokes, Outcome outcome, LetGo letGo) {
        // A failed start ends the case with "not started" instead of running on without a library.
        if (endpoint::sdk::api::LibraryRuntime::initialize({false, false, nullptr}) != 2000u) {
            return "not started";
        }
        std::shared_ptr<Error> error;
        std::shared_ptr<VTRHttpSession> plain = VTRHttp::httpSession(&error);
        // Only kDuringTheCall declines at once. The other outcomes keep the consumer for
        // declineKept.
        auto source = std::make_shared<DecliningSource>(outcome == Outcome::kDuringTheCall);
        std::shared_ptr<VTRAuthCredentialsAuthorizer> authorizer =
            VTRAuth::httpAuthorizerWithCredentialsSource(source, plain, "https://server.test/token",
                                                         "https://server.test/revoke", "read", std::nullopt,
                                                         &error);
        std::shared_ptr<VTRHttpSession> authorized =
            VTRAuthHttp::httpSessionWithAuthorizer(authorizer, &error);
        // The library is stopped before returning, so the next case does not find it running.
        if (authorized == nullptr) {
            endpoint::sdk::api::LibraryRuntime::terminate();
            return "no authorised session: " + errorLine(error);
        }
        // A reference dynamic_cast, which throws std::bad_cast if the authoriser is of another
        // type. The store is watched weakly from here on.
        const std::weak_ptr<vantor::auth::CallbackStore> store =
            dynamic_cast<VTRAuthCredentialsAuthorizerImpl&>(*authorizer).callbackStore();
        auto consumer = std::make_shared<TokenConsumer>();
        auto handler = std::make_shared<RevokeDelegate>();
        // Weak pointers to the store, the authoriser object, the source and both delegates. As
        // weak_ptr<void> they fit in one array, and none of them keeps anything alive.
        const std::weak_ptr<void> watched[] = {store, authorizer, source, consumer, handler};

        bool accepted = authorizer->requestTokenAgent(consumer, nullptr);
        if (revokes) {
            // revoke is called before the &&, so it runs even after a refused token request.
            // accepted stays true only if both calls were accepted.
            accepted = authorizer->revoke(handler, nullptr) && accepted;
        }
        if (letGo != LetGo::kSession) {
            authorizer.reset();
        }
        if (letGo != LetGo::kAuthorizer) {
            // kAuthorizer resets only the authoriser object, kSession only the authorised session,
            // and kBoth resets both.
            authorized.reset();
        }
        if (outcome == Outcome::kLater) {
            // For kLater, the kept sign-in is declined while the library still runs.
            source->declineKept();
        }
        // Stopping answers whatever still waits, which is where the 2007 lines of the kAtTheStop
        // rows come from.
        endpoint::sdk::api::LibraryRuntime::terminate();
        // Declining after the stop finds only a sign-in still kept. Any answer it caused would
        // show as a second entry in a delegate's line.
        source->declineKept();
        // The handler's line is added only for revoke rows, after ", revoke ".
        const std::string heard = consumer->line + (revokes ? ", revoke " + handler->line : "");

        authorizer.reset();
        authorized.reset();
        plain.reset();
        source.reset();
        consumer.reset();
        // With every reference the test holds now dropped, a watched object can survive only
        // through a hold the library kept.
        handler.reset();
        const bool nothingLeft = std::all_of(std::begin(watched), std::end(watched),
                                             [](const std::weak_ptr<void>& each) { return each.expired(); });
        // The line is the acceptance flag, what each delegate heard, and whether all watched
        // objects expired.
        return std::to_string(accepted) + " " + heard + (nothingLeft ? ", nothing left" : ", something left");
    }

    sockets::jinet::testing::JTempSettings settings_;
    sockets::jinet::testing::JNoMachineProxies noProxies_;
    // The fixture's settings, proxy and runtime-sandbox members wrap every case.
    endpoint::sdk::api::testing::RuntimeSandbox sandbox_;
};

// Every one-shot delegate hears exactly one answer, whether the host let go of the authoriser object,
// of the authorised session made from it or of both before it came, and whether it came during the
// call, later or at the library's stop. The authorised session and a request waiting keep the internal
// authoriser; without the token wrapper's own hold on the store, the store went with the authoriser
// object and the library later called a freed wrapper (AddressSanitizer sees to that), and a hold that
// outlived the stop would show here as something left and to LeakSanitizer. A revoke waits behind the
// sign-in of the token request; one that the library could end during the call it refuses (2035), so the
// revoke answered during the call is a row of AnswersAsAHostOfTheBindingSeesIt.
TEST_F(AuthBindingOutcomeTest, EveryOneShotDelegateHearsOnceWhateverTheHostLetsGoOf) {
    const std::string declined = "failed 2028 VTRRCodeUserCanceled";
    // The two answers the rows expect: the user's decline (2028) or the library's stop (2007).
    const std::string stopped = "failed 2007 VTRRCodeNotInitialized";
    const struct {
        bool revokes;
        Outcome outcome;
        std::string expected;
    } cases[] = {
        {false, Outcome::kDuringTheCall, "1 " + declined + ", nothing left"},
        {false, Outcome::kLater, "1 " + declined + ", nothing left"},
        {false, Outcome::kAtTheStop, "1 " + stopped + ", nothing left"},
        {true, Outcome::kLater, "1 " + declined + ", revoke revoked, nothing left"},
        {true, Outcome::kAtTheStop, "1 " + stopped + ", revoke " + stopped + ", nothing left"},
    };
    for (const auto& c : cases) {
        // Each row runs once for every LetGo, and all three runs must give the same line.
        for (const LetGo letGo : {LetGo::kAuthorizer, LetGo::kSession, LetGo::kBoth}) {
            // The trace prints the row's kind and the two enumerations as their integer values.
            SCOPED_TRACE(::testing::Message()
                         << (c.revokes ? "revoke" : "token") << ", outcome " << static_cast<int>(c.outcome)
                         << ", let go of " << static_cast<int>(letGo));
            EXPECT_EQ(hostHears(c.revokes, c.outcome, letGo), c.expected);
        }
    }
}

}  // namespace
}  // namespace vantor::objc
