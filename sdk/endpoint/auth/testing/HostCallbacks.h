// Test helpers: a host's token consumer, update listener, revoke handler and auto-login handler that keep
// what they hear and let a test wait for it. Any thread calls them; any thread reads. Header-only: for
// test programs, never for the library.
#pragma once

#include <vantor/auth/IHttpAuthorizer.h>
#include <vantor/auth/utility/IAutoLoginUrlHandler.h>
#include <vantor/types/RefPtr.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/CallbackLog.h"

namespace endpoint::auth::testing {

using HeardLines = qdtest::CallbackLog;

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
