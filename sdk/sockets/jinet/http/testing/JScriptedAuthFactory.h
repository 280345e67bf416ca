// Test helper: an authenticator whose sessions play a script of outcomes instead of a scheme, so
// that a test chooses what the coordinator hears at start and at each challenge. It answers the
// challenges that begin with "Scripted". For test programs only; one thread.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/auth/IAuthListener.h"
#include "sockets/jinet/auth/IAuthSession.h"

namespace sockets::jinet::testing {

// A session that plays its steps: the first at start, the next at each challenge. A step is
// "header <value>", "abort", "fail" (2006 "refused") or "timeout".
class ScriptedSession : public IAuthSession {
public:
    explicit ScriptedSession(std::vector<std::string> steps, int& cancels)
        : steps_(std::move(steps)), cancels_(cancels) {}

    QDResult init(const QDString& /*proxyId*/, const QDString& /*challenge*/) override { return 2000; }
    void setListener(IAuthListener* listener) override { listener_ = listener; }
    void start(jscheduler::IScheduler* /*scheduler*/, uint32_t /*timeoutMs*/,
               jhttp::JHttpRequest* /*request*/) override {
        play();
    }
    void handleChallenge(const QDString& value) override {
        challenges.push_back(value.c_str());
        play();
    }
    void cancel() override { ++cancels_; }

    std::vector<std::string> challenges;

private:
    void play() {
        const std::string step = next_ < steps_.size() ? steps_[next_++] : "abort";
        if (step.rfind("header ", 0) == 0) {
            listener_->onAuthHeader(QDString(step.substr(7).c_str()));
        } else if (step == "fail") {
            listener_->onAuthFailed(QDResult(QDError::eNoAccess, "refused"));
        } else if (step == "timeout") {
            listener_->onCredentialsTimeout();
        } else {
            listener_->onAuthAborted();
        }
    }

    const std::vector<std::string> steps_;
    size_t next_ = 0;
    IAuthListener* listener_ = nullptr;
    int& cancels_;
};

// Makes ScriptedSessions with the steps; none at all when the steps are empty.
class ScriptedAuthFactory : public IAuthFactory {
public:
    ScriptedAuthFactory(uint32_t status, std::vector<std::string> steps)
        : status_(status), steps_(std::move(steps)) {}

    uint32_t getStatus() const override { return status_; }
    const char* getSchemeName() const override { return "Scripted"; }
    bool supportsChallenge(const QDString& value) const override {
        return value.nicompare("Scripted", 8) == 0;
    }
    IAuthSessionPtr createSession() override {
        if (steps_.empty()) {
            return nullptr;
        }
        session = std::make_shared<ScriptedSession>(steps_, cancels);
        return session;
    }

    std::shared_ptr<ScriptedSession> session;
    int cancels = 0;  // of every session made

private:
    const uint32_t status_;
    const std::vector<std::string> steps_;
};

}  // namespace sockets::jinet::testing
