// Test helpers for the token flows: a request factory whose requests record send and cancel and
// keep their callback, so a test answers them; a flow callback, a credentials source and a revoke
// handler that record what they hear as lines, which a test may wait for. Any thread; each guards
// its records. For test programs only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/oauth/flow/IAuthorizationFlowCallback.h"
#include "comm/oauth/flow/IHttpAuthRevokeHandler.h"
#include "comm/oauth/flow/IHttpCredentialsSource.h"
#include "comm/oauth/flow/IOAuthRequestFactory.h"
#include "comm/oauth/testing/RecordingOAuthRequestCallback.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {

class FakeOAuthRequest : public IOAuthRequest {
public:
    FakeOAuthRequest(std::string what, std::weak_ptr<IOAuthRequestCallback> callback, QDResultCode sendResult)
        : what(std::move(what)), callback(std::move(callback)), _sendResult(sendResult) {}
    QDResult send() override {
        ++sends;
        return _sendResult;
    }
    void cancel() override { ++cancels; }

    const std::string what;  // "<kind> <arguments>"
    const std::weak_ptr<IOAuthRequestCallback> callback;
    std::atomic<int> sends{0};
    std::atomic<int> cancels{0};

private:
    const QDResultCode _sendResult;
};

class FakeOAuthRequestFactory : public IOAuthRequestFactory {
public:
    QDResult createPasswordRequest(const QDString& userName, const QDString& password,
                                   const std::weak_ptr<IOAuthRequestCallback>& callback,
                                   IOAuthRequestPtr& request) override {
        return make("password " + std::string(userName.c_str()) + " " + password.c_str(), callback, request);
    }
    QDResult createCodeGrantRequest(const QDString& code, const QDString& redirectUri,
                                    const std::weak_ptr<IOAuthRequestCallback>& callback,
                                    IOAuthRequestPtr& request) override {
        return make("code " + std::string(code.c_str()) + " " + redirectUri.c_str(), callback, request);
    }
    QDResult createRefreshRequest(const QDString& refreshToken,
                                  const std::weak_ptr<IOAuthRequestCallback>& callback,
                                  IOAuthRequestPtr& request) override {
        return make("refresh " + std::string(refreshToken.c_str()), callback, request);
    }
    QDResult createRevokeRequest(const QDString& token, bool isRefreshToken,
                                 const std::weak_ptr<IOAuthRequestCallback>& callback,
                                 IOAuthRequestPtr& request) override {
        return make("revoke " + std::string(token.c_str()) + (isRefreshToken ? " refresh" : " access"),
                    callback, request);
    }

    std::vector<std::shared_ptr<FakeOAuthRequest>> requests() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _requests;
    }

    QDResultCode createResult = QDError::eNoError;  // set before the flow under test runs
    QDResultCode sendResult = QDError::eNoError;    // likewise

private:
    QDResult make(std::string what, const std::weak_ptr<IOAuthRequestCallback>& callback,
                  IOAuthRequestPtr& out) {
        if (createResult != QDError::eNoError) {
            return createResult;
        }
        auto request = std::make_shared<FakeOAuthRequest>(std::move(what), callback, sendResult);
        out = request;
        std::lock_guard<std::mutex> lock(_lock);
        _requests.push_back(request);
        return QDError::eNoError;
    }

    mutable std::mutex _lock;
    std::vector<std::shared_ptr<FakeOAuthRequest>> _requests;
};

// The lines a recorder below heard, in order.
class OutcomeLines {
public:
    std::vector<std::string> outcomes() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _outcomes;
    }
    // Waits until count lines arrived; false when they did not within a generous bound (a safety
    // net for outcomes that come on another thread, never a timing).
    bool waitFor(size_t count) const {
        std::unique_lock<std::mutex> lock(_lock);
        return _changed.wait_for(lock, std::chrono::minutes(1), [&] { return _outcomes.size() >= count; });
    }

protected:
    void add(std::string line) {
        std::lock_guard<std::mutex> lock(_lock);
        _outcomes.push_back(std::move(line));
        _changed.notify_all();
    }

private:
    mutable std::mutex _lock;
    mutable std::condition_variable _changed;
    std::vector<std::string> _outcomes;
};

// Records "success <json>" and "failure <code> <lines>" (see describe).
class RecordingFlowCallback : public IAuthorizationFlowCallback, public OutcomeLines {
public:
    void onFlowSuccess(const QDJsonValue& tokenResponse) override {
        QDString text;
        static_cast<void>(QDJsonSerializer::serialize(tokenResponse, text));
        add(std::string("success ") + text.c_str());
    }
    void onFlowFailure(const QDResult& failure) override { add(describe(failure)); }
};

// Keeps each request's scope and consumer; answers result.
class FakeCredentialsSource : public IHttpCredentialsSource {
public:
    QDResult requestCredentials(const QDString& scope, const IHttpCredentialsConsumerPtr& consumer) override {
        scopes.push_back(scope.c_str());
        consumers.push_back(consumer);
        return result;
    }
    QDResultCode result = QDError::eNoError;
    std::vector<std::string> scopes;
    std::vector<IHttpCredentialsConsumerPtr> consumers;
};

// Records "received" and "failure <code> <lines>".
class RecordingRevokeHandler : public IHttpAuthRevokeHandler, public OutcomeLines {
public:
    QDResult onRevokeReceived() override {
        add("received");
        return QDError::eNoError;
    }
    QDResult onRevokeFailure(const QDResult& failure) override {
        add(describe(failure));
        return QDError::eNoError;
    }
};

}  // namespace comm::http::auth
