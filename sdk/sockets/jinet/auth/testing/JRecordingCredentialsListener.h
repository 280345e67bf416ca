// Test helper: a credentials requester that writes down every outcome it hears, as one line each
// ("acquired user/password/domain", "logon", "cancelled", "failed <code> <first line>",
// "timeout"), from any thread. For test programs only.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "sockets/jinet/auth/IAcquireCredentialsListener.h"

namespace sockets::jinet::testing {

class JRecordingCredentialsListener : public IAcquireCredentialsListener {
public:
    void handleLogonCredentials() override { add("logon"); }
    void handleCredentialsAcquired(const JCredentials& credentials) override {
        add(std::string("acquired ") + credentials.getUser().c_str() + "/" +
            credentials.getPassword().c_str() + "/" + credentials.getDomain().c_str());
    }
    void handleCredentialsCancelled() override { add("cancelled"); }
    void handleCredentialsFailed(const QDResult& result) override {
        const std::string text = result.getText();
        add("failed " + std::to_string(result.getCode()) + " " + text.substr(0, text.find(" at ")));
    }
    void handleCredentialsTimeout() override { add("timeout"); }

    std::vector<std::string> outcomes() {
        std::lock_guard<std::mutex> guard(mutex_);
        return outcomes_;
    }
    size_t count() {
        std::lock_guard<std::mutex> guard(mutex_);
        return outcomes_.size();
    }

private:
    void add(const std::string& outcome) {
        std::lock_guard<std::mutex> guard(mutex_);
        outcomes_.push_back(outcome);
    }

    std::mutex mutex_;
    std::vector<std::string> outcomes_;  // guarded by mutex_
};

}  // namespace sockets::jinet::testing
