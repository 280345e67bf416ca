// Test helpers: a host's token consumer, update listener, revoke handler and auto-login handler that keep
// what they hear and let a test wait for it. Any thread calls them; any thread reads. Header-only: for
// test programs, never for the library.
#pragma once

#include <vantor/auth/IHttpAuthorizer.h>
#include <vantor/auth/utility/IAutoLoginUrlHandler.h>
#include <vantor/types/RefPtr.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace endpoint::auth::testing {

// Lines of what a host heard, in order, from any thread.
class HeardLines {
public:
    void add(std::string line) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(std::move(line));
        }
        changed_.notify_all();
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    // Waits until count lines were heard, within a generous bound, and returns the lines.
    std::vector<std::string> waitFor(size_t count) const {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait_for(guard, std::chrono::seconds(60), [&] { return lines_.size() >= count; });
        return lines_;
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Keeps every agent it is given (retained) and writes "agent" or "failure <code> <reason>".
class HostTokenConsumer : public vantor::auth::IHttpTokenConsumer {
public:
    void acceptTokenAgent(vantor::auth::IHttpTokenAgent* agent) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            agents_.emplace_back();
            agents_.back().reset(agent);
        }
        heard.add("agent");
    }
    void authorizationFailed(vantor::types::IResult* failure) override {
        heard.add("failure " + std::to_string(failure->code()) + " " + failure->reason());
    }

    std::vector<vantor::types::RefPtr<vantor::auth::IHttpTokenAgent>> agents() const {
        std::lock_guard<std::mutex> guard(lock_);
        return agents_;
    }

    HeardLines heard;

private:
    mutable std::mutex lock_;
    std::vector<vantor::types::RefPtr<vantor::auth::IHttpTokenAgent>> agents_;
};

// Writes "update" for every change of the state.
class HostUpdateListener : public vantor::auth::IHttpAuthUpdateListener {
public:
    void handleAuthUpdate() override { heard.add("update"); }

    HeardLines heard;
};

// Writes "revoked" or "failure <code> <reason>".
class HostRevokeHandler : public vantor::auth::IOAuthRevokeHandler {
public:
    void onRevokeReceived() override { heard.add("revoked"); }
    void onRevokeFailure(vantor::types::IResult* failure) override {
        heard.add("failure " + std::to_string(failure->code()) + " " + failure->reason());
    }

    HeardLines heard;
};

// Writes "url <target> <address>" or "failure <target> <code> <reason>".
class HostAutoLoginHandler : public vantor::auth::utility::IAutoLoginUrlHandler {
public:
    void onAutoLoginUrlReceived(const char* targetUrl, const char* autoLoginUrl) override {
        heard.add(std::string("url ") + targetUrl + " " + autoLoginUrl);
    }
    void onAutoLoginUrlFailure(const char* targetUrl, vantor::types::IResult* failure) override {
        heard.add(std::string("failure ") + targetUrl + " " + std::to_string(failure->code()) + " " +
                  failure->reason());
    }

    HeardLines heard;
};

}  // namespace endpoint::auth::testing
