// Test helper: an OAuthAuthorizer over a real context (on a fake clock) and a real persist agent,
// with fake flows, and a small script language whose steps call it and end its flows; everything
// heard goes to one event log. One thread runs the script; the log takes lines from any. For test
// programs only.
#pragma once

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/oauth/authorizer/OAuthAuthorizer.h"
#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/state/AuthorizationContext.h"
#include "comm/oauth/state/NullPersistCryptoAgent.h"
#include "comm/oauth/state/PasswordStateSerializer.h"
#include "comm/oauth/state/PersistContextAgent.h"
#include "comm/oauth/state/PersistTokenAgentFactory.h"
#include "comm/oauth/testing/FakeAuthClock.h"
#include "comm/oauth/testing/FakeAuthorizationFlows.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth::testing {

inline constexpr uint64_t kHourMs = 3600 * 1000;

// A token response with access token "at<n>", and refresh token "rt<n>" unless withRefresh is false.
inline QDJsonValue tokenResponse(int n, bool withRefresh) {
    const std::string number = std::to_string(n);
    return jsonOf(R"({"access_token": "at)" + number + R"(", "token_type": "Bearer", "expires_in": 3600)" +
                  (withRefresh ? R"(, "refresh_token": "rt)" + number + "\"" : std::string()) + "}");
}

// Its consumers c0, c1, c2 are named in ascending order of their addresses (count of them when
// asked). Steps: "ask cN" asks for a token for consumer N; "succeed" ends the last flow with the
// next token response ("succeed-keep" without a refresh token, "succeed-bad" with one the context
// refuses); "fail CODE" ends it with that failure; "revoke", "state", "listen" call the authorizer;
// "expire" lets the access token run out; "drop" lets the authorizer go.
class AuthorizerRig {
public:
    explicit AuthorizerRig(const std::string& refreshToken, size_t consumerCount = 3) {
        context_ = refreshToken.empty()
                       ? std::make_shared<AuthorizationContext>(std::make_shared<TokenAgentFactory>(), clock)
                       : std::make_shared<AuthorizationContext>(std::make_shared<TokenAgentFactory>(),
                                                                QDString(refreshToken.c_str()), clock);
        for (size_t i = 0; i < consumerCount; ++i) {
            consumers.push_back(std::make_shared<LoggingTokenConsumer>("", log));
        }
        std::sort(consumers.begin(), consumers.end());
        for (size_t i = 0; i < consumers.size(); ++i) {
            consumers[i]->name = "c" + std::to_string(i);
        }
    }

    void build() {
        const auto persistAgent = std::make_shared<PersistContextAgent>(
            std::make_shared<PasswordStateSerializer>("https://a/token", "read"), false,
            std::make_shared<NullPersistCryptoAgent>(), std::make_shared<PersistTokenAgentFactory>(), clock);
        authorizer = std::make_shared<OAuthAuthorizer>(flows, flows, flows, context_, persistAgent);
    }

    // Runs one step of a script (see ScriptedCase) and logs what the call answered.
    void run(const std::string& step) {
        std::istringstream words(step);
        std::string verb;
        std::string argument;
        words >> verb >> argument;
        if (verb == "ask") {
            const size_t index = std::stoul(argument.substr(1));
            log.add(step + " " + std::to_string(authorizer->requestToken(consumers[index]).getCode()));
        } else if (verb == "succeed" || verb == "succeed-keep") {
            const std::shared_ptr<IAuthorizationFlowCallback> callback = flows->last()->callback();
            callback->onFlowSuccess(tokenResponse(++responses_, verb == "succeed"));
        } else if (verb == "succeed-bad") {
            flows->last()->callback()->onFlowSuccess(jsonOf(R"({"token_type": "Bearer"})"));
        } else if (verb == "fail") {
            flows->last()->callback()->onFlowFailure(QDResult(std::stoi(argument), "flow failure"));
        } else if (verb == "revoke") {
            log.add(step + " " + std::to_string(authorizer->revoke(handler).getCode()));
        } else if (verb == "state") {
            QDMemBlock state;
            log.add(step + " " + std::to_string(authorizer->getPersistentState(state).getCode()));
        } else if (verb == "listen") {
            log.add(step + " " + std::to_string(authorizer->addUpdateListener(listener).getCode()));
        } else if (verb == "expire") {
            clock->advance(kHourMs);
        } else if (verb == "drop") {
            authorizer.reset();
        } else {
            ADD_FAILURE() << "unknown step " << step;
        }
    }

    class NullListener : public IHttpAuthUpdateListener {
    public:
        QDResult onAuthorizationUpdate() override { return QDError::eNoError; }
    };

    EventLog log;
    const std::shared_ptr<FakeAuthClock> clock = std::make_shared<FakeAuthClock>();
    const std::shared_ptr<FakeFlowFactories> flows = std::make_shared<FakeFlowFactories>(log);
    std::vector<std::shared_ptr<LoggingTokenConsumer>> consumers;
    const std::shared_ptr<LoggingRevokeHandler> handler = std::make_shared<LoggingRevokeHandler>(log);
    const std::shared_ptr<NullListener> listener = std::make_shared<NullListener>();
    std::shared_ptr<OAuthAuthorizer> authorizer;

private:
    std::shared_ptr<AuthorizationContext> context_;
    int responses_ = 0;
};

}  // namespace comm::http::auth::testing
