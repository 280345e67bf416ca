/*
 * Drives the authorizer through scripted steps on an AuthorizerRig and compares the whole event
 * log of each run. Each table row sets the context's starting refresh token, which flow kinds
 * refuse creation or start, and a step run inside every flow's start. Two further tests check the
 * texts of the refusals, and that all consumers share the context's one agent, handed out only
 * after the update listeners heard of the new token.
 */
#include "comm/oauth/authorizer/OAuthAuthorizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/oauth/testing/AuthorizerRig.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth::testing {
namespace {

using Lines = std::vector<std::string>;

// What c0 hears when the context refuses the token response of "succeed-bad".
const std::string kRefusedResponse =
    "c0 failure 2025 Error returned|Error returned|Missing access token, error (2008) \"QDError::eNotFound\"|"
    "Error returned|Error occurred";

// One scripted run: the rig is configured from these fields, built, the steps run in order, and
// the event log must match expected line for line, order included.
struct ScriptedCase {
    const char* name;
    const char* refreshToken;  // the context's at the start; empty for none
    Lines steps;
    Lines expected;  // the whole event log
    // A flow kind whose creation is refused, as "refresh" or "revoke"; the log then shows
    // "refused" after the create line, and empty refuses none.
    const char* createFailsFor = "";
    const char* startFailsFor = "";
    // Lets a step re-enter the authorizer during start, e.g. "ask c1" while the initial flow
    // starts: c1 then hears the start's failure through tokenFailure and the caller c2 gets 2010
    // as its result.
    const char* whileStarting = "";  // a step run inside every flow's start
};

// Steps as AuthorizerRig's.
TEST(OAuthAuthorizerTest, ScriptedRuns) {
    // The expected logs fix the orderings: consumers are served by ascending address whatever
    // order they asked in (c2 asks first, c0 hears first); "succeed" rotates rt0 to rt1, so the
    // next refresh and any pending revoke use rt1; a 2003 failure revokes, so later asks and state
    // give 2035, while after 2010 the next ask refreshes again.
    const ScriptedCase cases[] = {
        {"two consumers without a token share one refresh and hear of it in address order",
         "rt0",
         {"ask c2", "ask c0", "succeed"},
         {"create refresh rt0", "start refresh rt0", "ask c2 2000", "ask c0 2000", "c0 token at1",
          "c2 token at1"}},
        {"a consumer asking twice is served once",
         "rt0",
         {"ask c1", "ask c1", "succeed"},
         {"create refresh rt0", "start refresh rt0", "ask c1 2000", "ask c1 2000", "c1 token at1"}},
        {"a valid token is served at once until it expires; the rotated refresh token is used next",
         "rt0",
         {"ask c0", "succeed", "ask c1", "expire", "ask c2", "succeed"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "c0 token at1", "c1 token at1",
          "ask c1 2000", "create refresh rt1", "start refresh rt1", "ask c2 2000", "c2 token at2"}},
        {"without a refresh token the initial flow runs; a kept refresh token stays",
         "",
         {"ask c0", "succeed", "expire", "ask c0", "succeed-keep", "expire", "ask c1"},
         {"create initial", "start initial", "ask c0 2000", "c0 token at1", "create refresh rt1",
          "start refresh rt1", "ask c0 2000", "c0 token at2", "create refresh rt1", "start refresh rt1",
          "ask c1 2000"}},
        {"invalid_grant fails every waiting consumer and revokes, with no initial flow",
         "rt0",
         {"ask c0", "ask c1", "fail 2003", "ask c0", "state"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "ask c1 2000",
          "c0 failure 2003 flow failure", "c1 failure 2003 flow failure", "ask c0 2035", "state 2035"}},
        {"a transport failure leaves the authorizer ready to refresh again",
         "rt0",
         {"ask c0", "fail 2010", "ask c0", "succeed"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "c0 failure 2010 flow failure",
          "create refresh rt0", "start refresh rt0", "ask c0 2000", "c0 token at1"}},
        {"a token response the context refuses fails the consumers; the authorizer stays ready",
         "rt0",
         {"ask c0", "succeed-bad", "ask c0"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", kRefusedResponse, "create refresh rt0",
          "start refresh rt0", "ask c0 2000"}},
        {"a flow that cannot be created fails the caller only and leaves nobody waiting",
         "rt0",
         {"ask c0", "ask c1"},
         {"create refresh rt0 refused", "ask c0 2004", "create refresh rt0 refused", "ask c1 2004"},
         "refresh"},
        {"a flow that cannot start fails the others through tokenFailure and the caller by its result",
         "",
         {"ask c2"},
         {"create initial", "start initial", "ask c1 2000", "c1 failure 2010 Error occurred", "ask c2 2010"},
         "",
         "initial",
         "ask c1"},
        {"revoke with nothing to revoke fails and revokes all the same",
         "",
         {"revoke", "ask c0", "revoke"},
         {"revoke 2035", "ask c0 2035", "revoke 2035"}},
        {"revoke takes the refresh token; state is refused and listeners still work",
         "rt0",
         {"revoke", "state", "listen", "ask c0"},
         {"create revoke rt0 refresh", "start revoke rt0 refresh", "revoke 2000", "state 2035", "listen 2000",
          "ask c0 2035"}},
        {"revoke without a refresh token takes the access token",
         "",
         {"ask c0", "succeed-keep", "revoke"},
         {"create initial", "start initial", "ask c0 2000", "c0 token at1", "create revoke at1 access",
          "start revoke at1 access", "revoke 2000"}},
        {"revoke during sign-in waits: the consumers get their token, then the new refresh token goes",
         "",
         {"ask c0", "revoke", "ask c1", "succeed"},
         {"create initial", "start initial", "ask c0 2000", "revoke 2000", "ask c1 2035", "c0 token at1",
          "create revoke rt1 refresh", "start revoke rt1 refresh"}},
        {"a pending revoke after a failed refresh still revokes the refresh token",
         "rt0",
         {"ask c0", "revoke", "fail 2010"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "revoke 2000",
          "c0 failure 2010 flow failure", "create revoke rt0 refresh", "start revoke rt0 refresh"}},
        {"a pending revoke after a refused refresh token still tells the server",
         "rt0",
         {"ask c0", "revoke", "fail 2003"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "revoke 2000",
          "c0 failure 2003 flow failure", "create revoke rt0 refresh", "start revoke rt0 refresh"}},
        {"a pending revoke after a failed takeover still revokes the refresh token",
         "rt0",
         {"ask c0", "revoke", "succeed-bad"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "revoke 2000", kRefusedResponse,
          "create revoke rt0 refresh", "start revoke rt0 refresh"}},
        {"a pending revoke with nothing left to revoke is received",
         "",
         {"ask c0", "revoke", "fail 2028"},
         {"create initial", "start initial", "ask c0 2000", "revoke 2000", "c0 failure 2028 flow failure",
          "handler received"}},
        {"a pending revoke whose flow cannot be made tells its handler",
         "rt0",
         {"ask c0", "revoke", "succeed"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "revoke 2000", "c0 token at1",
          "create revoke rt1 refresh refused", "handler failure 2004 Error returned|Error occurred"},
         "revoke"},
        {"a pending revoke whose flow cannot start tells its handler",
         "rt0",
         {"ask c0", "revoke", "succeed"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "revoke 2000", "c0 token at1",
          "create revoke rt1 refresh", "start revoke rt1 refresh", "handler failure 2010 Error occurred"},
         "",
         "revoke"},
        {"dropping the authorizer cancels the running flow",
         "rt0",
         {"ask c0", "drop"},
         {"create refresh rt0", "start refresh rt0", "ask c0 2000", "cancel refresh rt0"}},
    };
    for (const ScriptedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty refreshToken starts the context without one, so the first ask runs the initial
        // flow.
        AuthorizerRig rig(c.refreshToken);
        rig.flows->createFailsFor = c.createFailsFor;
        rig.flows->startFailsFor = c.startFailsFor;
        // An empty whileStarting leaves the hook unset.
        if (*c.whileStarting != '\0') {
            const std::string step = c.whileStarting;
            // Captures rig by reference; the rig outlives every flow start of this iteration.
            rig.flows->whileStarting = [&rig, step] { rig.run(step); };
        }
        // Built only after the failure switches and the hook are set.
        rig.build();
        for (const std::string& step : c.steps) {
            rig.run(step);
        }
        EXPECT_EQ(rig.log.lines(), c.expected);
    }
}

// The texts of the refusals, which the script above shows by code only.
TEST(OAuthAuthorizerTest, RefusalsSayWhy) {
    // No refresh token and no ask yet, so revoke finds nothing to revoke.
    AuthorizerRig rig("");
    rig.build();
    const QDResult nothing = rig.authorizer->revoke(rig.handler);
    // qdCheckFailure words the failed condition as a parameter check.
    EXPECT_EQ(linesWithoutLocations(nothing),
              "Parameter check \"hasRefreshToken || hasAccessToken || isInProgress\" failed");
    // The first revoke set revoked_ although it failed, so this one gets "Authorizer already
    // revoked".
    const QDResult again = rig.authorizer->revoke(rig.handler);
    EXPECT_EQ(again.getCode(), QDError::eBadState);
    EXPECT_EQ(linesWithoutLocations(again), "Authorizer already revoked");
    const QDResult asked = rig.authorizer->requestToken(rig.consumers[0]);
    EXPECT_EQ(asked.getCode(), QDError::eBadState);
    // checkState's result carries no text; "Error returned" is added only when requestToken passes
    // it up.
    EXPECT_EQ(linesWithoutLocations(asked), "Error returned");
    // Null arguments are refused before the revoked check, so eBadParameter comes even now.
    EXPECT_EQ(rig.authorizer->requestToken(nullptr).getCode(), QDError::eBadParameter);
    EXPECT_EQ(rig.authorizer->revoke(nullptr).getCode(), QDError::eBadParameter);
    // rig.listener was never added, so the context reports eNotFound.
    EXPECT_EQ(rig.authorizer->removeUpdateListener(rig.listener).getCode(), QDError::eNotFound);
}

// The consumers get one agent, the context's, and the update listeners hear of it before them.
TEST(OAuthAuthorizerTest, ConsumersShareTheContextsAgentAfterTheListenersHeard) {
    // Writes "update" into the rig's own log, so its place among the consumer lines can be
    // checked.
    class LoggingListener : public IHttpAuthUpdateListener {
    public:
        explicit LoggingListener(EventLog& log) : _log(log) {}
        QDResult onAuthorizationUpdate() override {
            _log.add("update");
            return QDError::eNoError;
        }

    private:
        EventLog& _log;
    };
    AuthorizerRig rig("rt0");
    rig.build();
    const auto listener = std::make_shared<LoggingListener>(rig.log);
    ASSERT_EQ(rig.authorizer->addUpdateListener(listener).getCode(), QDError::eNoError);
    rig.run("ask c0");
    rig.run("ask c1");
    rig.run("succeed");
    // "update" comes before both token lines because the context takes the response over before
    // any consumer is served.
    EXPECT_THAT(rig.log.lines(),
                ::testing::ElementsAre("create refresh rt0", "start refresh rt0", "ask c0 2000",
                                       "ask c1 2000", "update", "c0 token at1", "c1 token at1"));
    EXPECT_NE(rig.consumers[0]->agent(), nullptr);
    // Equal pointers: onFlowSuccess asks the context for its agent once and hands that one agent
    // to every consumer.
    EXPECT_EQ(rig.consumers[0]->agent(), rig.consumers[1]->agent());
    QDMemBlock state;
    EXPECT_EQ(rig.authorizer->getPersistentState(state).getCode(), QDError::eNoError);
    // After the takeover the persisted block is not empty.
    EXPECT_GT(state.getSize(), 0u);
}

}  // namespace
}  // namespace comm::http::auth::testing
