// The token flows end to end: password, refresh and revoke flows and their requests through the
// shared client session over TLS to the strict authorization server on "server.test" (127.0.0.1),
// what the server received (its request log), and that no secret of the exchange reaches our log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/oauth/flow/OAuthPasswordFlowFactory.h"
#include "comm/oauth/flow/OAuthRefreshFlowFactory.h"
#include "comm/oauth/flow/OAuthRequestFactory.h"
#include "comm/oauth/flow/OAuthRevokeFlowFactory.h"
#include "comm/oauth/testing/FakeOAuthRequestFactory.h"
#include "qdrt/json/QDJsonParser.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/strings/QDString.h"
#include "tests/integration/SharedClientSessionRig.h"
#include "tests/support/OAuthServerProcess.h"
#include "tests/support/SharedPeerSuite.h"

namespace qdtest {
namespace {

using comm::http::auth::FakeCredentialsSource;
using comm::http::auth::IAuthorizationFlowPtr;
using comm::http::auth::OAuthRequestFactory;
using comm::http::auth::RecordingFlowCallback;
using comm::http::auth::RecordingRevokeHandler;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kScope[] = "read write";
// "Basic " and the Base64 of "palvo-test:", the known client with its empty secret.
constexpr char kBasic[] = "Basic cGFsdm8tdGVzdDo=";
// The server's refusals of a wrong password and of a refresh token it does not hold.
constexpr char kWrongPassword[] =
    "failure 2003 Authorization error: invalid_grant|Authorization error description: Invalid credentials "
    "given.|Error occurred";
constexpr char kInvalidGrant[] = "failure 2003 Authorization error: invalid_grant|Error occurred";

// The members of a token response that a flow reported as "success <json>".
struct Tokens {
    std::string accessToken;
    std::string refreshToken;  // empty when the answer had none
    std::string tokenType;
    std::string scope;
    uint32_t expiresIn = 0;
};

bool readTokens(const std::string& outcome, Tokens& tokens) {
    const std::string prefix = "success ";
    QDJsonValue json;
    if (outcome.compare(0, prefix.size(), prefix) != 0 ||
        QDJsonParser::parse(outcome.c_str() + prefix.size(), json)._isQDResultError()) {
        return false;
    }
    QDString access;
    QDString type;
    QDString scope;
    uint32_t expiresIn = 0;
    if (json.getMember("access_token", access)._isQDResultError() ||
        json.getMember("token_type", type)._isQDResultError() ||
        json.getMember("scope", scope)._isQDResultError() ||
        json.getMember("expires_in", expiresIn)._isQDResultError()) {
        return false;
    }
    QDString refresh;
    static_cast<void>(json.getMember("refresh_token", refresh));
    tokens = {access.c_str(), refresh.c_str(), type.c_str(), scope.c_str(), expiresIn};
    return true;
}

// One entry of the server's request log, as its script writes it with Python's json module: one
// "Authorization" header with the known client's Basic credentials, one form type, the fields in order.
std::string logEntry(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string entry = "{\"path\": \"" + path + "\", \"authorization\": [\"" + kBasic +
                        "\"], \"content_type\": [\"application/x-www-form-urlencoded\"], \"fields\": [";
    for (size_t i = 0; i < fields.size(); ++i) {
        entry += (i == 0 ? "[\"" : ", [\"") + fields[i].first + "\", \"" + fields[i].second + "\"]";
    }
    return entry + "]}";
}

class OAuthFlowsTest : public SharedPeerSuite<OAuthServerProcess> {
protected:
    void SetUp() override {
        ASSERT_NE(server->tokenPort(), 0);
        ASSERT_TRUE(server->control("POST", "/reset", ""));
        ASSERT_TRUE(log_.attach());
        // Debug lines too: a secret must stay out of every line, whatever its level.
        QDLogger::setDebugEnabled(true);
        ASSERT_NO_FATAL_FAILURE(rig_.open());
        ASSERT_NO_FATAL_FAILURE(rig_.startOn(server->tokenPort()));
    }
    void TearDown() override {
        rig_.close();
        // Every layer has stopped, so whatever it logged is in.
        for (const std::string& line : log_.lines()) {
            for (const std::string& secret : secrets_) {
                EXPECT_THAT(line, Not(HasSubstr(secret)));
            }
        }
        QDLogger::setDebugEnabled(false);
        log_.detach();
    }

    // The requests of an authorizer of clientId (empty: no client authentication).
    std::shared_ptr<OAuthRequestFactory> requests(const char* clientId = OAuthServerProcess::kClientId) {
        const std::string origin = "https://server.test:" + std::to_string(server->tokenPort());
        return std::make_shared<OAuthRequestFactory>(rig_.client(), QDString((origin + "/token").c_str()),
                                                     QDString((origin + "/revoke").c_str()), clientId, "",
                                                     kScope);
    }

    // Runs a password flow whose host answers with user and password: the flow's one outcome line.
    std::string password(const char* user, const char* password,
                         const char* clientId = OAuthServerProcess::kClientId) {
        const auto source = std::make_shared<FakeCredentialsSource>();
        IAuthorizationFlowPtr flow;
        EXPECT_EQ(QDError::eNoError,
                  comm::http::auth::OAuthPasswordFlowFactory(source, requests(clientId), kScope)
                      .createFlow(flow)
                      .getCode());
        return run(flow, [&] {
            EXPECT_EQ(std::vector<std::string>{kScope}, source->scopes);
            EXPECT_EQ(QDError::eNoError,
                      source->consumers.at(0)->acceptCredentials(user, password).getCode());
        });
    }
    // Runs a refresh flow: its one outcome line.
    std::string refresh(const std::string& refreshToken) {
        IAuthorizationFlowPtr flow;
        EXPECT_EQ(QDError::eNoError, comm::http::auth::OAuthRefreshFlowFactory(requests(), kScope)
                                         .createFlow(refreshToken.c_str(), flow)
                                         .getCode());
        return run(flow, [] {});
    }
    // Runs a revoke flow: its handler's one line ("received" or a failure); the authorizer's callback
    // hears nothing.
    std::string revoke(const std::string& token, bool isRefreshToken) {
        const auto handler = std::make_shared<RecordingRevokeHandler>();
        const auto callback = std::make_shared<RecordingFlowCallback>();
        IAuthorizationFlowPtr flow;
        EXPECT_EQ(QDError::eNoError, comm::http::auth::OAuthRevokeFlowFactory(requests())
                                         .createFlow(token.c_str(), isRefreshToken, handler, flow)
                                         .getCode());
        EXPECT_EQ(QDError::eNoError, flow->start(callback).getCode());
        EXPECT_TRUE(handler->waitFor(1));
        EXPECT_TRUE(callback->outcomes().empty());
        const std::vector<std::string> heard = handler->outcomes();
        EXPECT_EQ(1u, heard.size());
        return heard.empty() ? "(nothing)" : heard[0];
    }
    // A password flow with the right credentials: its tokens, kept as secrets for the log check.
    Tokens signIn() {
        Tokens tokens;
        const std::string outcome = password(OAuthServerProcess::kUser, OAuthServerProcess::kPassword);
        EXPECT_TRUE(readTokens(outcome, tokens)) << outcome;
        keepSecrets(tokens);
        return tokens;
    }
    void keepSecrets(const Tokens& tokens) {
        for (const std::string& token : {tokens.accessToken, tokens.refreshToken}) {
            if (!token.empty()) {
                secrets_.push_back(token);
            }
        }
    }

    // Texts that no log line may hold: the password, as typed and as sent, the Basic credentials,
    // and every token the server issued.
    std::vector<std::string> secrets_{OAuthServerProcess::kPassword, "secret%20word", "cGFsdm8tdGVzdDo"};

private:
    template <typename Answer>
    std::string run(const IAuthorizationFlowPtr& flow, Answer&& hostAnswers) {
        const auto callback = std::make_shared<RecordingFlowCallback>();
        EXPECT_EQ(QDError::eNoError, flow->start(callback).getCode());
        hostAnswers();
        EXPECT_TRUE(callback->waitFor(1));
        const std::vector<std::string> heard = callback->outcomes();
        EXPECT_EQ(1u, heard.size());
        return heard.empty() ? "(nothing)" : heard[0];
    }

    SharedClientSessionRig rig_;
    QDLogCapture log_;
};

TEST_F(OAuthFlowsTest, PasswordGrantsTokensThenRefusesAWrongPassword) {
    const Tokens tokens = signIn();
    EXPECT_FALSE(tokens.accessToken.empty());
    EXPECT_FALSE(tokens.refreshToken.empty());
    EXPECT_EQ("Bearer", tokens.tokenType);
    EXPECT_EQ(kScope, tokens.scope);
    EXPECT_EQ(3600u, tokens.expiresIn);

    secrets_.push_back("not the password");
    EXPECT_EQ(kWrongPassword, password(OAuthServerProcess::kUser, "not the password"));
}

TEST_F(OAuthFlowsTest, RefreshKeepsOrRotatesTheRefreshToken) {
    for (const bool rotate : {false, true}) {
        SCOPED_TRACE(rotate ? "rotating" : "keeping");
        ASSERT_TRUE(
            server->control("POST", "/config", rotate ? R"({"rotate": true})" : R"({"rotate": false})"));
        const Tokens first = signIn();
        Tokens refreshed;
        const std::string outcome = refresh(first.refreshToken);
        ASSERT_TRUE(readTokens(outcome, refreshed)) << outcome;
        keepSecrets(refreshed);
        EXPECT_NE(first.accessToken, refreshed.accessToken);
        EXPECT_EQ(kScope, refreshed.scope);
        EXPECT_FALSE(refreshed.refreshToken.empty());
        EXPECT_EQ(rotate, first.refreshToken != refreshed.refreshToken);

        // A rotated token replaces the old one, which the server then refuses.
        Tokens again;
        const std::string second = refresh(first.refreshToken);
        if (rotate) {
            EXPECT_EQ(kInvalidGrant, second);
            const std::string third = refresh(refreshed.refreshToken);
            EXPECT_TRUE(readTokens(third, again)) << third;
        } else {
            EXPECT_TRUE(readTokens(second, again)) << second;
        }
        keepSecrets(again);
    }
}

TEST_F(OAuthFlowsTest, ARevokedRefreshTokenNoLongerRefreshes) {
    const Tokens tokens = signIn();
    EXPECT_EQ("received", revoke(tokens.accessToken, false));
    Tokens refreshed;
    EXPECT_TRUE(readTokens(refresh(tokens.refreshToken), refreshed)) << "revoking the access token alone";
    keepSecrets(refreshed);

    EXPECT_EQ("received", revoke(tokens.refreshToken, true));
    EXPECT_EQ(kInvalidGrant, refresh(tokens.refreshToken));
    // Revoking what the server no longer knows is no failure (RFC 7009 section 2.2).
    EXPECT_EQ("received", revoke(tokens.refreshToken, true));
}

TEST_F(OAuthFlowsTest, AClientTheServerDoesNotKnowIsRefused) {
    // A stranger's Basic credentials, and none at all: the server's challenge carries the error.
    for (const char* clientId : {"stranger", ""}) {
        SCOPED_TRACE(clientId);
        EXPECT_EQ("failure 4005 Authorization error: invalid_client|Error occurred",
                  password(OAuthServerProcess::kUser, OAuthServerProcess::kPassword, clientId));
    }
}

TEST_F(OAuthFlowsTest, TheServersOverridesMapToOneOutcome) {
    struct Case {
        const char* name;
        bool revocation;   // the revoke flow's handler hears it; else a password flow's callback
        const char* once;  // the control port's one-shot answer
        std::string outcome;
    };
    const Case cases[] = {
        {"500", false, R"({"status": 500, "content_type": "text/plain", "body": "down"})",
         "failure 13500 Unexpected HTTP error|HTTP status 500"},
        {"HTML on 200", false,
         R"({"status": 200, "content_type": "text/html", "body": "<html><body>sign in</body></html>"})",
         "failure 2017 Invalid response format on 200 success"},
        {"HTML on 400", false, R"({"status": 400, "content_type": "text/html", "body": "<html></html>"})",
         "failure 2017 Invalid response format on 400 error"},
        {"HTML on 401 without a challenge", false,
         R"({"status": 401, "content_type": "text/html", "body": "<html></html>"})",
         "failure 2017 Invalid response format on 401 error"},
        {"error in capitals, JSON with a charset", false,
         R"({"status": 400, "content_type": "application/json; charset=utf-8", "body": "{\"error\":\"INVALID_GRANT\"}"})",
         "failure 2003 Authorization error: invalid_grant|Error occurred"},
        {"token with a charset", false,
         R"({"status": 200, "content_type": "application/json; charset=utf-8", "body": "{\"access_token\":\"t\"}"})",
         R"(success {"access_token":"t"})"},
        {"revocation answered with HTML", true,
         R"({"status": 200, "content_type": "text/html", "body": "<html></html>"})", "received"},
        {"revocation answered 204", true, R"({"status": 204, "content_type": null, "body": ""})",
         "failure 13000 Unexpected HTTP error|HTTP status 204"},
        {"revocation answered 503", true, R"({"status": 503, "content_type": "text/plain", "body": "busy"})",
         "failure 13503 Unexpected HTTP error|HTTP status 503"},
    };
    const std::string revoked = "revoked-token";
    secrets_.push_back(revoked);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server->control("POST", "/once", c.once));
        EXPECT_EQ(c.outcome, c.revocation
                                 ? revoke(revoked, true)
                                 : password(OAuthServerProcess::kUser, OAuthServerProcess::kPassword));
    }
}

TEST_F(OAuthFlowsTest, EachRequestCarriesOneBasicHeaderAndItsFormFields) {
    const Tokens tokens = signIn();
    Tokens refreshed;
    ASSERT_TRUE(readTokens(refresh(tokens.refreshToken), refreshed));
    keepSecrets(refreshed);
    EXPECT_EQ("received", revoke(tokens.refreshToken, true));

    std::string log;
    ASSERT_TRUE(server->control("GET", "/log", "", &log));
    const std::string expected =
        "[" +
        logEntry("/token", {{"grant_type", "password"},
                            {"password", OAuthServerProcess::kPassword},
                            {"scope", kScope},
                            {"username", OAuthServerProcess::kUser}}) +
        ", " +
        logEntry(
            "/token",
            {{"grant_type", "refresh_token"}, {"refresh_token", tokens.refreshToken}, {"scope", kScope}}) +
        ", " + logEntry("/revoke", {{"token", tokens.refreshToken}, {"token_type_hint", "refresh_token"}}) +
        "]";
    EXPECT_EQ(expected, log);
}

}  // namespace
}  // namespace qdtest
