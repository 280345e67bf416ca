// Test helpers for the authorizer: flow factories whose flows only record what happens to them
// and keep their callback, so that a test ends them; a token consumer and a revoke handler that
// write what they hear into the same event log. Any thread; the log guards itself. For test
// programs only.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/oauth/authorizer/IHttpAuthTokenAgentPersist.h"
#include "comm/oauth/authorizer/IHttpAuthTokenConsumer.h"
#include "comm/oauth/flow/IAuthorizationFlow.h"
#include "comm/oauth/flow/IHttpAuthRevokeHandler.h"
#include "comm/oauth/flow/IOAuthInitialFlowFactory.h"
#include "comm/oauth/flow/IOAuthRefreshFlowFactory.h"
#include "comm/oauth/flow/IOAuthRevokeFlowFactory.h"
#include "comm/oauth/testing/RecordingOAuthRequestCallback.h"
#include "qdrt/core/QDResultCode.h"
#include "tests/support/CallbackLog.h"

namespace comm::http::auth::testing {

using EventLog = qdtest::CallbackLog;

// A flow named "<kind> <arguments>" that logs "start <name>" and "cancel <name>" and keeps its
// callback; start answers startResult after running whileStarting (when set).
class FakeFlow : public IAuthorizationFlow {
public:
    FakeFlow(std::string name, EventLog& log, QDResultCode startResult, std::function<void()> whileStarting)
        : name(std::move(name)),
          _log(log),
          _startResult(startResult),
          _whileStarting(std::move(whileStarting)) {}

    QDResult start(const std::weak_ptr<IAuthorizationFlowCallback>& callback) override {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _callback = callback;
        }
        _log.add("start " + name);
        if (_whileStarting) {
            _whileStarting();
        }
        return _startResult;
    }
    void cancel() override { _log.add("cancel " + name); }

    // The authorizer, while it lives.
    std::shared_ptr<IAuthorizationFlowCallback> callback() {
        std::lock_guard<std::mutex> lock(_lock);
        return _callback.lock();
    }

    const std::string name;

private:
    EventLog& _log;
    const QDResultCode _startResult;
    const std::function<void()> _whileStarting;
    std::mutex _lock;
    std::weak_ptr<IAuthorizationFlowCallback> _callback;
};

// The three flow factories of one authorizer in one object. Each creation logs "create <name>"
// (or "create <name> refused" with createResult), with the names "initial", "refresh <token>" and
// "revoke <token> refresh|access". Set the results before the authorizer runs.
class FakeFlowFactories : public IOAuthInitialFlowFactory,
                          public IOAuthRefreshFlowFactory,
                          public IOAuthRevokeFlowFactory {
public:
    explicit FakeFlowFactories(EventLog& log) : _log(log) {}

    QDResult createFlow(IAuthorizationFlowPtr& flow) override { return make("initial", flow); }
    QDResult createFlow(const QDString& refreshToken, IAuthorizationFlowPtr& flow) override {
        return make(std::string("refresh ") + refreshToken.c_str(), flow);
    }
    QDResult createFlow(const QDString& token, bool isRefreshToken,
                        const IHttpAuthRevokeHandlerPtr& /*handler*/, IAuthorizationFlowPtr& flow) override {
        return make(std::string("revoke ") + token.c_str() + (isRefreshToken ? " refresh" : " access"), flow);
    }

    // The last flow made; empty before the first.
    std::shared_ptr<FakeFlow> last() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _flows.empty() ? nullptr : _flows.back();
    }

    // Per kind ("initial", "refresh", "revoke"); an empty kind matches none.
    std::string createFailsFor;
    QDResultCode createResult = QDError::eNoMemory;
    std::string startFailsFor;
    QDResultCode startResult = QDError::eIOError;
    // Run inside the start of every flow, as if another thread called in meanwhile.
    std::function<void()> whileStarting;

private:
    QDResult make(const std::string& name, IAuthorizationFlowPtr& out) {
        const std::string kind = name.substr(0, name.find(' '));
        if (kind == createFailsFor) {
            _log.add("create " + name + " refused");
            return createResult;
        }
        _log.add("create " + name);
        auto flow = std::make_shared<FakeFlow>(
            name, _log, kind == startFailsFor ? startResult : QDError::eNoError, whileStarting);
        out = flow;
        std::lock_guard<std::mutex> lock(_lock);
        _flows.push_back(flow);
        return QDError::eNoError;
    }

    EventLog& _log;
    mutable std::mutex _lock;
    std::vector<std::shared_ptr<FakeFlow>> _flows;
};

// The access token of an agent made by this system; "?" for another.
inline std::string accessTokenOf(const IHttpAuthTokenAgentPtr& agent) {
    const auto persistable = std::dynamic_pointer_cast<IHttpAuthTokenAgentPersist>(agent);
    return persistable != nullptr ? std::string(persistable->getAccessToken().c_str()) : "?";
}

// Logs "<name> token <access token>" and "<name> failure <code> <lines>", and keeps the last agent.
class LoggingTokenConsumer : public IHttpAuthTokenConsumer {
public:
    LoggingTokenConsumer(std::string name, EventLog& log) : name(std::move(name)), _log(log) {}
    QDResult acceptToken(const IHttpAuthTokenAgentPtr& agent) override {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _agent = agent;
        }
        _log.add(name + " token " + accessTokenOf(agent));
        return QDError::eNoError;
    }
    QDResult tokenFailure(const QDResult& failure) override {
        _log.add(name + " " + describe(failure));
        return QDError::eNoError;
    }
    IHttpAuthTokenAgentPtr agent() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _agent;
    }

    std::string name;

private:
    EventLog& _log;
    mutable std::mutex _lock;
    IHttpAuthTokenAgentPtr _agent;
};

// Logs "handler received" and "handler failure <code> <lines>".
class LoggingRevokeHandler : public IHttpAuthRevokeHandler {
public:
    explicit LoggingRevokeHandler(EventLog& log) : _log(log) {}
    QDResult onRevokeReceived() override {
        _log.add("handler received");
        return QDError::eNoError;
    }
    QDResult onRevokeFailure(const QDResult& failure) override {
        _log.add("handler " + describe(failure));
        return QDError::eNoError;
    }

private:
    EventLog& _log;
};

}  // namespace comm::http::auth::testing
