// The object binding as its host uses it, with the public headers and the shared library only, against
// the strict OAuth server on loopback as "localhost": the library started with a log listener, a plain
// GET, a code-grant sign-in through host delegates with a browser on a thread of its own, an authorised
// GET, the persisted state, a revocation and the stop.
#include <gtest/gtest.h>
#include <vantor/objc/VTRAuth.h>
#include <vantor/objc/VTRAuthHttp.h>
#include <vantor/objc/VTRAuthRuntime.h>
#include <vantor/objc/VTRHttp.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HostPeer.h"
#include "HostSandbox.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/OAuthServerProcess.h"

namespace {

using vantor::objc::Error;
using vantor::objc::VTRHttpResponse;

// Time limit passed with each GET to sendSimpleRequest.
constexpr uint32_t kRequestTimeoutMs = 30000;

// Renders an error as "<code> <reason>", e.g. "2035 VTRRCodeInvalidState", or "no error" for a
// null error; the tests compare these lines character for character.
std::string errorLine(const std::shared_ptr<Error>& error) {
    return error == nullptr
               ? "no error"
               : std::to_string(error->code()) + " " + error->failureReason().value_or("(no reason)");
}

class Responses : public vantor::objc::VTRHttpSimpleResponseHandler {
public:
    // Writes "response <status> <body>", plus " -> <Location>" when that header is present; a 200
    // with body {"user": "user"} gives `response 200 {"user": "user"}`. Browser::show later splits
    // on " -> ".
    void onResponseReceived(const std::shared_ptr<VTRHttpResponse>& response,
                            const std::optional<std::vector<uint8_t>>& body) override {
        std::string location;
        if (const std::shared_ptr<vantor::objc::VTRHttpHeaders> headers = response->getHeaders(nullptr)) {
            location = headers->getFirstNamedHeader("Location", nullptr).value_or("");
        }
        heard.add("response " + std::to_string(response->code()) + " " +
                  std::string(body->begin(), body->end()) + (location.empty() ? "" : " -> " + location));
    }
    // Failures are written as lines too, so get's wait ends with them as well.
    void onFailure(const std::shared_ptr<Error>& error) override { heard.add("failure " + errorLine(error)); }
    qdtest::CallbackLog heard;
};

class NoRedirects : public vantor::objc::VTRHttpRedirectCallback {
public:
    // Refuses every redirect, so the redirect response itself reaches the handler together with
    // its Location header.
    bool shouldFollowRedirect(uint16_t, const std::optional<std::string>&) override { return false; }
};

// One GET of address through session: the line its handler heard.
std::string get(vantor::objc::VTRHttpSession& session, const std::string& address,
                bool followRedirects = true) {
    std::shared_ptr<Error> error;
    const auto request = vantor::objc::VTRHttp::httpRequest(&error);
    // A request that cannot be made or addressed comes back as a line rather than an assertion, so
    // each caller still compares a single string.
    if (request == nullptr || !request->setAbsoluteUri(address, &error)) {
        return "no request: " + errorLine(error);
    }
    const auto responses = std::make_shared<Responses>();
    // A null redirect callback leaves redirects to the session; followRedirects false passes
    // NoRedirects instead.
    const auto active = session.sendSimpleRequest(request, kRequestTimeoutMs,
                                                  followRedirects ? nullptr : std::make_shared<NoRedirects>(),
                                                  responses, &error);
    if (active == nullptr) {
        return "not sent: " + errorLine(error);
    }
    // Blocks until the handler has written one line; if the wait gives back no line, the outcome
    // is "no outcome".
    const std::vector<std::string> lines = responses->heard.waitForLines(1);
    return lines.empty() ? "no outcome" : lines.front();
}

// The host's browser: shows each address on a thread of its own, fetching without following redirects,
// and reports the first address and the server's redirect as navigations. heard holds each answer.
class Browser : public vantor::objc::VTRAuthCodeGrantSource {
public:
    // The thread starts in the initializer list and runs serve, which reads members declared
    // before _thread, so those are already built.
    explicit Browser(std::shared_ptr<vantor::objc::VTRHttpSession> session)
        : _session(std::move(session)), _thread([this] { serve(); }) {}
    // Sets the stop flag under the lock, so that serve cannot miss it between its check and its
    // wait, then joins; requests still queued are dropped without an answer.
    ~Browser() override {
        {
            std::lock_guard<std::mutex> hold(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
    }

    // Only queues the request and wakes serve, so the library's calling thread returns at once and
    // the browser works on its own thread.
    void requestAuthorizationCode(
        const std::optional<std::string>& address,
        const std::shared_ptr<vantor::objc::VTRAuthCodeGrantConsumer>& consumer) override {
        {
            std::lock_guard<std::mutex> hold(_mutex);
            _queue.emplace_back(address.value_or(""), consumer);
        }
        _changed.notify_all();
    }

    qdtest::CallbackLog heard;

private:
    void serve() {
        std::unique_lock<std::mutex> hold(_mutex);
        for (;;) {
            // Wakes on a stop or on a queued request; the stop wins even with requests still
            // waiting.
            _changed.wait(hold, [&] { return _stopping || !_queue.empty(); });
            if (_stopping) {
                return;
            }
            auto [address, consumer] = std::move(_queue.front());
            _queue.pop_front();
            // The lock is released while an address is shown, so that neither new requests nor the
            // destructor's stop wait on the network GET.
            hold.unlock();
            show(address, *consumer);
            hold.lock();
        }
    }

    // Hands the consumer the authorisation address, expected to be accepted as "first 1 no error";
    // then GETs it without following redirects and hands on the server's Location, which the test
    // expects to be declined as "redirect 0 2014 VTRRCodeEnd".
    void show(const std::string& address, vantor::objc::VTRAuthCodeGrantConsumer& consumer) {
        std::shared_ptr<Error> error;
        heard.add("first " + std::to_string(consumer.inspectNavigation(address, &error)) + " " +
                  errorLine(error));
        const std::string answer = get(*_session, address, false);
        const size_t arrow = answer.find(" -> ");
        // Without " -> " in the answer, the consumer is handed an empty address.
        const std::string location = arrow == std::string::npos ? "" : answer.substr(arrow + 4);
        const bool goOn = consumer.inspectNavigation(location, &error);
        heard.add("redirect " + std::to_string(goOn) + " " + errorLine(error));
    }

    const std::shared_ptr<vantor::objc::VTRHttpSession> _session;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::pair<std::string, std::shared_ptr<vantor::objc::VTRAuthCodeGrantConsumer>>> _queue;
    bool _stopping = false;
    std::thread _thread;  // the last member: it starts once the others are made
};

class Updates : public vantor::objc::VTRAuthHttpAuthorizerDelegate {
public:
    void handleAuthUpdate(const std::shared_ptr<vantor::objc::VTRAuthHttpAuthorizer>& authorizer) override {
        heard.add(authorizer != nullptr ? "update" : "update without authoriser");
    }
    qdtest::CallbackLog heard;
};

class Revokes : public vantor::objc::VTRAuthRevokeHandler {
public:
    void onRevokeReceived() override { heard.add("revoked"); }
    void onRevokeFailure(const std::shared_ptr<Error>& error) override {
        heard.add("failure " + errorLine(error));
    }
    qdtest::CallbackLog heard;
};

// Module name and message of every record, collected on the log thread.
class LogRecords : public vantor::objc::VTRAuthLogEventListener {
public:
    // Runs on the log thread while modules() is read on the test thread, hence the mutex; a record
    // without a module name counts as "(none)".
    void onLog(const std::shared_ptr<vantor::objc::VTRAuthLogEvent>& event) override {
        std::lock_guard<std::mutex> hold(_mutex);
        _modules.push_back(event->moduleName().value_or("(none)"));
    }
    std::vector<std::string> modules() {
        std::lock_guard<std::mutex> hold(_mutex);
        return _modules;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _modules;
};

class HostBindingTest : public ::testing::Test {
protected:
    // A peer that fails to start ends the test, with the server's output in the message.
    void SetUp() override { ASSERT_TRUE(_peer.start()) << _peer.output(); }

    std::string address(const std::string& path) const { return _peer.address(path); }

    // _sandbox is built before _peer and destroyed after it, by declaration order.
    HostSandbox _sandbox;
    HostPeer _peer;
};

TEST_F(HostBindingTest, SignsInThroughDelegatesSendsAuthorisedRequestsAndRevokes) {
    const auto records = std::make_shared<LogRecords>();
    const auto config = std::make_shared<vantor::objc::VTRAuthRuntimeConfig>();
    config->setEnableLogging(true);
    // Logging is switched on with records as the listener, so records reach LogRecords from the
    // start.
    config->setLogListener(records);
    std::shared_ptr<Error> error;
    ASSERT_TRUE(vantor::objc::VTRAuthRuntime::initialize(config, &error)) << errorLine(error);
    // A second start while running is refused with 2035 VTRRCodeInvalidState, and error now holds
    // that code.
    EXPECT_FALSE(vantor::objc::VTRAuthRuntime::initialize(nullptr, &error));
    EXPECT_EQ(errorLine(error), "2035 VTRRCodeInvalidState");
    vantor::objc::VTRAuth::setClientIdentity(qdtest::OAuthServerProcess::kClientId);

    {
        // Every object of the sign-in lives in this block, so all are released, and the browser's
        // thread joined, before the stop below.
        const std::shared_ptr<vantor::objc::VTRHttpSession> session =
            vantor::objc::VTRHttp::httpSession(&error);
        ASSERT_NE(session, nullptr) << errorLine(error);
        // Without an authoriser the resource answers 401; only the first 12 characters, "response
        // 401", are compared.
        EXPECT_EQ(get(*session, address("/api/me")).substr(0, 12), "response 401");

        // The browser shares the plain session for its own GETs of the authorisation address.
        const auto browser = std::make_shared<Browser>(session);
        const auto authorizer = vantor::objc::VTRAuth::httpAuthorizerWithCodeGrantSource(
            browser, session, address(qdtest::OAuthServerProcess::kAuthorizePath), address("/token"),
            address("/revoke"), qdtest::OAuthServerProcess::kRedirectUri, 0, "read", std::nullopt, &error);
        ASSERT_NE(authorizer, nullptr) << errorLine(error);
        const auto updates = std::make_shared<Updates>();
        // The delegate is added before the first authorised request, so that it can hear the
        // update from the sign-in.
        ASSERT_TRUE(authorizer->addDelegate(updates, &error)) << errorLine(error);

        const auto authorized = vantor::objc::VTRAuthHttp::httpSessionWithAuthorizer(authorizer, &error);
        ASSERT_NE(authorized, nullptr) << errorLine(error);
        // The first authorised GET is expected to start the sign-in through the browser and then
        // to go out with the token, so the protected resource answers 200.
        EXPECT_EQ(get(*authorized, address("/api/me")), R"(response 200 {"user": "user"})");
        // Exactly the two lines one call of show writes: one sign-in, one browser visit.
        EXPECT_EQ(browser->heard.waitForLines(2),
                  (std::vector<std::string>{"first 1 no error", "redirect 0 2014 VTRRCodeEnd"}));
        // One update was heard; it must carry the authoriser, not null.
        EXPECT_EQ(updates->heard.waitForLines(1), std::vector<std::string>{"update"});
        EXPECT_TRUE(authorizer->removeDelegate(updates, &error)) << errorLine(error);

        // The state after sign-in; getPersistentStateType must read its type back as 1.
        const std::optional<std::vector<uint8_t>> state = authorizer->getPersistentState(&error);
        ASSERT_TRUE(state.has_value()) << errorLine(error);
        EXPECT_EQ(vantor::objc::VTRAuth::getPersistentStateType(state, &error), 1) << errorLine(error);

        const auto revokes = std::make_shared<Revokes>();
        // The first revoke is accepted and answered through onRevokeReceived; a second one on the
        // same authoriser is refused with 2035.
        ASSERT_TRUE(authorizer->revoke(revokes, &error)) << errorLine(error);
        EXPECT_EQ(revokes->heard.waitForLines(1), std::vector<std::string>{"revoked"});
        EXPECT_FALSE(authorizer->revoke(std::make_shared<Revokes>(), &error));
        EXPECT_EQ(errorLine(error), "2035 VTRRCodeInvalidState");
    }
    // The log thread has handed every record over once the library is down.
    vantor::objc::VTRAuthRuntime::terminate();
    // At least one record must have come in, and each must name the VantorAuthSDK module.
    const std::vector<std::string> modules = records->modules();
    ASSERT_FALSE(modules.empty());
    for (const std::string& module : modules) {
        EXPECT_EQ(module, "VantorAuthSDK");
    }
}

}  // namespace
