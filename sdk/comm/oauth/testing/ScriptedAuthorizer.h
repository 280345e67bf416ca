// Test helper: an authorizer that hands out real bearer token agents for the tokens "t1", "t2", ...
// in the order asked for. By default each token comes at once, inside requestToken; with holdTokens
// the consumers wait until the test delivers or fails them; refuseNext makes the next requestToken
// answer a failure. Keeps the issued agents only weakly, so a test sees when a request lets go of
// its agent. Any thread; a mutex guards its state. For test programs only.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/oauth/authorizer/BearerTokenAgent.h"
#include "comm/oauth/authorizer/IHttpAuthorizer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/json/QDJsonValue.h"

namespace comm::http::auth::testing {

class ScriptedAuthorizer : public IHttpAuthorizer {
public:
    QDResult requestToken(const IHttpAuthTokenConsumerPtr& consumer) override {
        std::unique_lock<std::mutex> lock(_lock);
        ++_requests;
        if (_refusals > 0) {
            --_refusals;
            return QDResult(QDError::eNoAccess, "Token request refused");
        }
        if (_hold) {
            _waiting.push_back(consumer);
            return QDError::eNoError;
        }
        const IHttpAuthTokenAgentPtr agent = nextAgentLocked();
        lock.unlock();
        static_cast<void>(consumer->acceptToken(agent));
        return QDError::eNoError;
    }
    QDResult getPersistentState(QDMemBlock&) override { return QDError::eNotImplemented; }
    QDResult revoke(const IHttpAuthRevokeHandlerPtr&) override { return QDError::eNotImplemented; }
    QDResult addUpdateListener(const IHttpAuthUpdateListenerPtr&) override {
        return QDError::eNotImplemented;
    }
    QDResult removeUpdateListener(const IHttpAuthUpdateListenerPtr&) override {
        return QDError::eNotImplemented;
    }

    // From now on consumers wait for deliver or fail.
    void holdTokens() {
        std::lock_guard<std::mutex> lock(_lock);
        _hold = true;
    }
    // The next count token requests are refused at once with 2006.
    void refuseNext(int count) {
        std::lock_guard<std::mutex> lock(_lock);
        _refusals = count;
    }
    // Each waiting consumer gets the next token, in the order they asked.
    void deliver() {
        for (const auto& [consumer, agent] : takeWaiting(true)) {
            static_cast<void>(consumer->acceptToken(agent));
        }
    }
    // Each waiting consumer hears failure.
    void fail(const QDResult& failure) {
        for (const auto& waiting : takeWaiting(false)) {
            static_cast<void>(waiting.first->tokenFailure(failure));
        }
    }

    int requests() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _requests;
    }
    size_t waiting() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _waiting.size();
    }
    // How many of the agents handed out are still held by someone.
    size_t agentsAlive() const {
        std::lock_guard<std::mutex> lock(_lock);
        size_t alive = 0;
        for (const auto& agent : _agents) {
            alive += agent.expired() ? 0 : 1;
        }
        return alive;
    }

private:
    IHttpAuthTokenAgentPtr nextAgentLocked() {
        const std::string token = "t" + std::to_string(_agents.size() + 1);
        auto agent = std::make_shared<BearerTokenAgent>("Bearer", QDString(token.c_str()),
                                                        std::weak_ptr<ITokenAgentListener>(), QDJsonValue());
        _agents.push_back(agent);
        return agent;
    }
    std::vector<std::pair<IHttpAuthTokenConsumerPtr, IHttpAuthTokenAgentPtr>> takeWaiting(bool withAgents) {
        std::lock_guard<std::mutex> lock(_lock);
        std::vector<std::pair<IHttpAuthTokenConsumerPtr, IHttpAuthTokenAgentPtr>> taken;
        for (const IHttpAuthTokenConsumerPtr& consumer : _waiting) {
            taken.emplace_back(consumer, withAgents ? nextAgentLocked() : nullptr);
        }
        _waiting.clear();
        return taken;
    }

    mutable std::mutex _lock;
    bool _hold = false;
    int _refusals = 0;
    int _requests = 0;
    std::vector<IHttpAuthTokenConsumerPtr> _waiting;
    std::vector<std::weak_ptr<IHttpAuthTokenAgent>> _agents;  // in the order handed out
};

}  // namespace comm::http::auth::testing
