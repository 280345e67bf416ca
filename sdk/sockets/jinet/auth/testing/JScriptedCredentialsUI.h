// Test helper: a credentials prompt that answers from a table of keys, and can be held so that its
// prompts block until the test releases them or the store cancels them. It records every prompt
// it shows. Prompts run on the store's pool threads; the test reads and steers from its own. For
// test programs only.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/auth/ICredentialsUI.h"

namespace sockets::jinet::testing {

class JScriptedCredentialsUI : public ICredentialsUI {
public:
    struct Answer {
        QDResultCode code = QDError::eNoError;
        std::string user;
        std::string password;
        std::string domain;
        bool persist = false;  // the user's choice to remember
    };

    // The next answer to prompts of scheme from the party at address, after those scripted
    // before; the last one answers every later prompt. One without answers 2008.
    void script(const std::string& scheme, const std::string& address, Answer answer) {
        std::lock_guard<std::mutex> guard(mutex_);
        answers_[{scheme, address}].push_back(std::move(answer));
    }

    // From now on prompts wait before answering, until release or cancel.
    void hold() {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = true;
    }
    // Lets the waiting prompts, and every later one, answer.
    void release() {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    // Returns once count prompts have been shown (answered or still waiting).
    void waitForPrompts(size_t count) {
        std::unique_lock<std::mutex> guard(mutex_);
        changed_.wait(guard, [&] { return prompts_.size() >= count; });
    }
    // "scheme|realm|address" of every prompt shown, in order, with "+user" appended when the
    // prompt came pre-filled with a user name.
    std::vector<std::string> prompts() {
        std::lock_guard<std::mutex> guard(mutex_);
        return prompts_;
    }
    // cancel calls that found a prompt shown.
    size_t cancels() {
        std::lock_guard<std::mutex> guard(mutex_);
        return cancels_;
    }

    QDResult acquireCredentials(const JCredentialsKey& realmKey, const QDString& address,
                                JCredentials& credentials, bool* persist) override {
        std::unique_lock<std::mutex> guard(mutex_);
        const std::pair<std::string, std::string> shown(realmKey.getScheme().c_str(), address.c_str());
        std::string prompt = shown.first + "|" + realmKey.getQualifier().c_str() + "|" + shown.second;
        if (credentials.getUser().getLength() != 0) {
            prompt += std::string("+") + credentials.getUser().c_str();
        }
        // A prompt never starts with a password: that would hand one party's secret to another.
        EXPECT_EQ(credentials.getPassword().getLength(), 0u);
        prompts_.push_back(prompt);
        ++showing_;
        changed_.notify_all();
        changed_.wait(guard, [&] { return !held_ || cancelled_; });
        --showing_;
        if (cancelled_) {
            cancelled_ = false;
            return QDError::eUserCanceled;
        }
        const auto found = answers_.find(shown);
        if (found == answers_.end()) {
            return QDResult(QDError::eNotFound, "No scripted answer");
        }
        const Answer answer = found->second.front();
        if (found->second.size() > 1) {
            found->second.erase(found->second.begin());
        }
        if (answer.code == QDError::eNoError) {
            (void)credentials.setUser(answer.user.c_str());
            (void)credentials.setPassword(answer.password.c_str());
            (void)credentials.setDomain(answer.domain.c_str());
            *persist = answer.persist;
        }
        return QDResult(answer.code, "Scripted answer");
    }

    void cancel() override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (showing_ == 0) {
            return;
        }
        cancelled_ = true;
        ++cancels_;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    std::map<std::pair<std::string, std::string>, std::vector<Answer>> answers_;  // next first
    std::vector<std::string> prompts_;
    size_t showing_ = 0;  // prompts now waiting in acquireCredentials
    size_t cancels_ = 0;
    bool held_ = false;
    bool cancelled_ = false;  // a cancel for the prompt being shown, not yet seen by it
};

}  // namespace sockets::jinet::testing
