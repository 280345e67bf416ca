// What the agent's tests share: the library started against the process's one meeting-service stand-in,
// the service settings pointing at it (preferences in a temporary tree), a keychain in memory, a manual
// main loop, the scripted user of browser.py, and a bounded way to run the loop until a condition holds.
// Header-only: for test programs. The test's thread is the main thread.
#pragma once

#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppLog.h"
#include "app/core/AuthSettings.h"
#include "app/core/ServiceSettings.h"
#include "app/keychain/VTRKeychain.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/mainloop/ManualMainLoop.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/testing/FakeTree.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SharedMeetingService.h"

namespace app::agent::testing {

// Bounds only a broken run: a healthy one never comes near.
constexpr std::chrono::seconds kPatience{120};
// The port of the redirect address; nothing listens there, since the scripted user stops at it.
constexpr uint16_t kRedirectPort = 49152;

// Ends the loop when kPatience passes before it is let go, so that a wait for a callback that never
// comes fails instead of hanging.
class LoopWatchdog {
public:
    explicit LoopWatchdog(platform::mainloop::MainLoop& loop)
        : thread_([this, &loop] {
              std::unique_lock<std::mutex> hold(lock_);
              if (!done_.wait_for(hold, kPatience, [this] { return finished_; })) {
                  loop.end();
              }
          }) {}
    ~LoopWatchdog() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    LoopWatchdog(const LoopWatchdog&) = delete;
    LoopWatchdog& operator=(const LoopWatchdog&) = delete;

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

// Runs the loop's work until done() holds; false when the loop ended first (the watchdog).
inline bool runUntil(platform::mainloop::ManualMainLoop& loop, const std::function<bool()>& done) {
    const LoopWatchdog watchdog(loop);
    loop.runPending();
    while (!done()) {
        if (loop.hasEnded()) {
            return false;
        }
        loop.runWhenPosted();
    }
    return true;
}

// The scripted user's walk through the sign-in pages of address: the "Location: " addresses it was
// redirected to, in order; empty when it failed (the test fails with its output).
inline std::vector<std::string> browse(const qdtest::MeetingServiceProcess& service,
                                       const std::string& address, const std::string& mode = "sign-in") {
    qdtest::ChildProcess browser;
    EXPECT_TRUE(browser.start("/usr/bin/python3", {"-B", qdtest::MeetingServiceProcess::browserScript(),
                                                   "--ca-file", service.caFile(), "--mode", mode, address}));
    const int status = browser.wait();
    EXPECT_EQ(status, 0) << browser.output();
    std::vector<std::string> locations;
    std::istringstream lines(browser.output());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Location: ", 0) == 0) {
            locations.push_back(line.substr(10));
        }
    }
    return locations;
}

// Plays the user through the sign-in that signIns received (waiting for it on the loop first): the
// scripted user walks the pages, and each redirect goes to keepBrowsing, which must answer true for the
// consent page and false for the redirect address. The redirect locations; empty when it failed.
inline std::vector<std::string> walkSignIn(qdtest::MeetingServiceProcess& service,
                                           platform::mainloop::ManualMainLoop& loop,
                                           const std::vector<std::string>& signIns,
                                           const std::function<bool(const std::string&)>& keepBrowsing) {
    EXPECT_TRUE(runUntil(loop, [&] { return !signIns.empty(); }));
    if (signIns.empty()) {
        return {};
    }
    const std::vector<std::string> locations = browse(service, signIns.back());
    EXPECT_EQ(locations.size(), 2u);
    if (locations.size() == 2) {
        EXPECT_TRUE(keepBrowsing(locations[0]));
        EXPECT_FALSE(keepBrowsing(locations[1]));
    }
    return locations;
}

// The library up with the stand-in's client identifier, and everything the agent needs around it.
class AgentRig {
public:
    AgentRig() : service_(qdtest::sharedMeetingService()) {}

    // Starts the library and the settings; false (with the test failed) when the stand-in is missing.
    bool start() {
        if (service_ == nullptr) {
            ADD_FAILURE() << "no meeting-service stand-in";
            return false;
        }
        EXPECT_TRUE(service_->control("POST", "/_standin/reset"));
        // The library keeps settings of its own under the user's configuration folder.
        ::setenv("XDG_CONFIG_HOME", tree_.root().c_str(), 1);
        const vantor::RuntimeConfig config = {false, false, nullptr};
        if (vantor::auth::initialize(config) != vantor::kRCodeSuccess) {
            ADD_FAILURE() << "the library did not start";
            return false;
        }
        started_ = true;
        vantor::auth::setClientIdentity(service_->clientId().c_str());
        defaults_.set("ServiceAPIHost",
                      platform::prefs::PrefValue::text("localhost:" + std::to_string(service_->port())));
        defaults_.set("OAuthClientID", platform::prefs::PrefValue::text(service_->clientId()));
        return true;
    }
    // Stops the library, failing what is still under way in it; nothing when it does not run.
    void stop() {
        if (started_) {
            started_ = false;
            vantor::auth::terminate();
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    ~AgentRig() { stop(); }
    AgentRig(const AgentRig&) = delete;
    AgentRig& operator=(const AgentRig&) = delete;

    qdtest::MeetingServiceProcess& service() { return *service_; }
    core::AuthSettings authSettings() const {
        return core::AuthSettings(core::ServiceSettings::load(defaults_), kRedirectPort);
    }
    // An address of the stand-in.
    std::string address(const std::string& path) const {
        return "https://localhost:" + std::to_string(service_->port()) + path;
    }

    platform::secrets::MemorySecretStore store;
    platform::mainloop::ManualMainLoop loop{core::AppLog::sink()};
    keychain::VTRKeychain keychain{store};  // after the loop, to which its reads may still answer

private:
    qdtest::MeetingServiceProcess* service_;  // the process's; null when it did not start
    platform::testing::FakeTree tree_;
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host1"}};
    platform::defaults::UserDefaults defaults_{core::AppLog::sink()};
    bool started_ = false;  // the library runs
};

}  // namespace app::agent::testing
