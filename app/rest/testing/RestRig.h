// What the REST client's tests share: the agent's rig (the library against the meeting-service stand-in, a
// manual main loop, a keychain in memory), the user defaults, a VTRAPI over them with a recording observer,
// a recording sign-in controller, cookies in memory and telemetry posting to the stand-in, and the sign-in
// through the scripted user. Header-only: for test programs. The test's thread is the main thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/agent/AuthorizedHttpAgentAdapter.h"
#include "app/agent/testing/AgentRig.h"
#include "app/core/AppLog.h"
#include "app/rest/HttpCookieStorage.h"
#include "app/rest/OAuthFlowController.h"
#include "app/rest/VTRAPI.h"
#include "app/rest/VTRAPIObserver.h"
#include "app/telemetry/VTRTelemetry.h"

namespace app::rest::testing {

// One onGetProUser call.
struct SignInOutcome {
    std::optional<user::VTRUser> user;
    std::optional<api::VTRError> error;
    bool silent = false;
};

class RecordingApiObserver : public VTRAPIObserver {
public:
    void onGetProUser(const std::optional<user::VTRUser>& user, const std::optional<api::VTRError>& error,
                      bool silent) override {
        if (whenCalled) {
            whenCalled();
        }
        outcomes.push_back({user, error, silent});
    }
    void addInivitationToOutlook(meeting::VTRMeeting meeting) override {
        meetings.push_back(std::move(meeting));
    }

    std::function<void()> whenCalled;           // runs at each onGetProUser, before it is recorded
    std::vector<SignInOutcome> outcomes;        // in order
    std::vector<meeting::VTRMeeting> meetings;  // in order
};

class RecordingOAuthFlow : public OAuthFlowController {
public:
    void startOAuthFlow(const std::string& address) override { addresses.push_back(address); }

    std::vector<std::string> addresses;  // in order
};

class MemoryCookieStorage : public HttpCookieStorage {
public:
    std::vector<HttpCookie> cookies() const override { return cookies_; }
    void deleteCookie(const HttpCookie& cookie) override {
        if (whenDeleted) {
            whenDeleted();
        }
        cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                      [&](const HttpCookie& held) {
                                          return held.name == cookie.name && held.domain == cookie.domain;
                                      }),
                       cookies_.end());
    }
    void add(HttpCookie cookie) { cookies_.push_back(std::move(cookie)); }

    std::function<void()> whenDeleted;  // runs at each deletion, before it

private:
    std::vector<HttpCookie> cookies_;  // in the order added
};

class RestRig {
public:
    // Ends the loop first, so that no delivery still waits for it when the adapter goes.
    ~RestRig() {
        agent.loop.end();
        api.reset();
    }

    // Starts the library and makes api over it, set up from the (empty) keychain; false when the library
    // or the stand-in is missing.
    bool start() {
        if (!agent.start()) {
            return false;
        }
        telemetry = telemetry::VTRTelemetry::initWithUrl(agent.address("/report/v1"));
        makeApi();
        return true;
    }
    // A new api without starting the library: every request it sends is refused.
    void makeApi() {
        api = VTRAPI::init(agent.loop, core::ServiceSettings::load(defaults), agent.authSettings(),
                           agent.keychain, defaults, cookies);
        api->setObserver(observer);
        api->setTelemetry(telemetry);
        const auto ready = std::make_shared<bool>(false);
        api->initializeWithController(oauth, [ready](bool) { *ready = true; });
        ASSERT_TRUE(runUntil([&] { return *ready; }));
    }

    // Runs the loop until done holds; false when the patience ran out.
    bool runUntil(const std::function<bool()>& done) { return agent::testing::runUntil(agent.loop, done); }

    // The sign-in of api through the stand-in's pages: asyncSignIn, the scripted user, the redirect handed
    // back. True when the observer heard one more outcome.
    bool signIn() {
        const size_t outcomes = observer->outcomes.size();
        const size_t signIns = oauth->addresses.size();
        api->asyncSignIn();
        if (!runUntil([&] { return oauth->addresses.size() > signIns; })) {
            return false;
        }
        agent::testing::walkSignIn(
            agent.service(), agent.loop, oauth->addresses,
            [&](const std::string& address) { return api->httpAgent()->inspectNavigation(address); });
        return runUntil([&] { return observer->outcomes.size() > outcomes; });
    }

    // The stand-in's request log; the test fails when it cannot be read.
    std::vector<qdtest::MeetingServiceProcess::Request> requestLog() {
        std::vector<qdtest::MeetingServiceProcess::Request> log;
        EXPECT_TRUE(agent.service().requestLog(log));
        return log;
    }
    // The requests of the log as "METHOD path" without queries, in order.
    std::vector<std::string> requestLines() {
        std::vector<std::string> lines;
        for (const auto& request : requestLog()) {
            lines.push_back(request.method + " " + request.path.substr(0, request.path.find('?')));
        }
        return lines;
    }
    // How many times line stands in lines.
    static size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Waits until the stand-in has logged line count times, for requests that travel on the library's
    // threads only (the revoke, the telemetry report, the observer's updates); false when the patience ran
    // out.
    bool waitForRequest(const std::string& line, size_t count = 1) {
        const auto deadline = std::chrono::steady_clock::now() + agent::testing::kPatience;
        while (countOf(requestLines(), line) < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }
    // Arms a canned failure of the stand-in for the next request of method to path.
    void fail(const std::string& method, const std::string& path, const std::string& preset) {
        ASSERT_TRUE(agent.service().control(
            "POST", "/_standin/fail",
            nlohmann::json{{"method", method}, {"path", path}, {"preset", preset}}.dump()));
    }

    agent::testing::AgentRig agent;
    platform::defaults::UserDefaults defaults{core::AppLog::sink()};
    std::shared_ptr<RecordingApiObserver> observer = std::make_shared<RecordingApiObserver>();
    std::shared_ptr<RecordingOAuthFlow> oauth = std::make_shared<RecordingOAuthFlow>();
    std::shared_ptr<MemoryCookieStorage> cookies = std::make_shared<MemoryCookieStorage>();
    std::shared_ptr<telemetry::VTRTelemetry> telemetry;  // posts to the stand-in once started
    VTRAPIPtr api;  // last: goes first, before the loop and keychain it uses
};

}  // namespace app::rest::testing
