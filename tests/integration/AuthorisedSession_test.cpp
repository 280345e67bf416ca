// Authorised client sessions end to end: a password authorizer signs in at the strict server, and
// the session's requests carry its bearer tokens to the server's resources, through the library's
// own client session, HTTP session and TLS connections. Renewals after a rejection go to the real
// token endpoint. Nothing logged may hold a code, a token or the password (OAuthServerSuite).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "comm/http/HttpRequest.h"
#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/testing/RecordingAuthListener.h"
#include "comm/oauth/testing/TestCredentialsSource.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "tests/integration/OAuthServerSuite.h"
#include "tests/support/OAuthServerProcess.h"

namespace qdtest {
namespace {

using comm::http::HttpRequest;
using comm::http::IHttpBodyUploadPtr;
using comm::http::auth::HttpAuthProvider;
using comm::http::auth::IHttpAuthorizerPtr;
using comm::http::auth::testing::RecordingAuthListener;
using comm::http::auth::testing::TestCredentialsSource;
using comm::httpclient::IHttpClientSessionPtr;
using ::testing::ElementsAre;

// Values stored in HttpRequest::method by request().
constexpr int32_t kGet = 0;
constexpr int32_t kAuthorisedPost = 1;
constexpr uint32_t kAuthorisedTimeoutMs = 60000;

class AuthorisedSessionTest : public OAuthServerSuite {
protected:
    // The suite's server must be up before an authorizer is made against its endpoints.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OAuthServerSuite::SetUp());
        // A single scripted answer with the server's user and password.
        const auto source =
            std::make_shared<TestCredentialsSource>(std::vector<TestCredentialsSource::Answer>{
                {OAuthServerProcess::kUser, OAuthServerProcess::kPassword}});
        IHttpAuthorizerPtr authorizer;
        // The authorizer signs in at /token with the password grant, scope "read", and revokes at
        // /revoke.
        ASSERT_EQ(HttpAuthProvider(clock_)
                      .createPasswordAuthorizer(client(), address("/token").c_str(),
                                                address("/revoke").c_str(), OAuthServerProcess::kClientId, "",
                                                "read", source, QDMemBlock(), authorizer)
                      .getCode(),
                  QDError::eNoError);
        keep(authorizer);
        // The client session sends through the authorizer, which adds its bearer token to each
        // request.
        ASSERT_EQ(
            HttpAuthProvider().createAuthorizedClientSession(client(), false, authorizer, session_).getCode(),
            QDError::eNoError);
    }
    // The session goes first, before the suite stops the server it talks to.
    void TearDown() override {
        session_.reset();
        OAuthServerSuite::TearDown();
    }

    // Builds a request whose URI is the server address with path appended.
    static HttpRequest request(int32_t method, const std::string& path) {
        HttpRequest value;
        value.method = method;
        value.uri = address(path).c_str();
        return value;
    }

    // The lines the caller of one exchange heard, once it heard its outcome.
    std::vector<std::string> exchange(int32_t method, const std::string& path, const std::string& body = "") {
        IHttpBodyUploadPtr upload;
        // An empty body gets no upload, so a null upload goes to the exchange.
        if (!body.empty()) {
            EXPECT_EQ(
                session_->createMemoryBodyUpload(QDMemBlock(body.data(), body.size()), upload).getCode(),
                QDError::eNoError);
        }
        const auto listener = std::make_shared<RecordingAuthListener>();
        comm::http::IHttpExchangePtr handle;
        const QDResult started = session_->createExchangeRequest(
            request(method, path), upload, kAuthorisedTimeoutMs, false, true, nullptr, listener, handle);
        EXPECT_EQ(started.getCode(), QDError::eNoError) << started.getText();
        // Waits for one outcome; the lines returned are all the listener heard up to then.
        EXPECT_TRUE(listener->waitForOutcomes(1));
        return listener->log.lines();
    }

    // The Authorization values of each request the server's log holds for path, in order.
    static std::vector<std::string> sentTo(const std::string& path, const char* listener = nullptr) {
        const std::string log = serverLog();
        const std::string prefix =
            listener != nullptr ? std::string(R"(\{"listener": ")") + listener + R"(", )" : R"(\{)";
        const std::regex entry(prefix + R"("path": ")" + path + R"(", "authorization": \[([^\]]*)\])");
        std::vector<std::string> sent;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator();
             ++it) {
            sent.push_back((*it)[1].str());
        }
        return sent;
    }

    IHttpClientSessionPtr session_;
};

TEST_F(AuthorisedSessionTest, EachResourceAnswerReachesTheCallerAsTheAnalysisSays) {
    struct Case {
        int32_t method;
        const char* path;
        const char* body;
        const char* heard;
    };
    const Case cases[] = {
        {kGet, "/api/me", "", R"(answer 200 {"user": "user"})"},
        {kAuthorisedPost, "/api/me", "hello",
         R"(answer 200 {"user": "user", "sha256": "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"})"},
        {kGet, "/api/scoped", "",
         R"(failure 2006 Insufficient authorization scope, need scope="write": "The request needs write access")"},
        {kGet, "/api/bad", "", R"(failure 2020 Malformed authorization request: "The id is missing")"},
        {kGet, "/api/bad?text", "",
         R"(answer 400 {"error": "invalid_request", "error_description": "The id is missing"})"},
        {kGet, "/api/basic", "",
         "failure 4005 Bearer authorization scheme not supported by the resource server"},
    };
    // SCOPED_TRACE names the path in any failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_THAT(exchange(c.method, c.path, c.body), ElementsAre(c.heard));
    }
    // One sign-in served them all, each sent once with the same token.
    const std::string log = serverLog();
    // One password grant covered every case.
    EXPECT_EQ(grantsOf(log, "password"), 1u) << log;
    const std::vector<std::string> me = sentTo("/api/me");
    // Two entries: the GET and the POST to /api/me.
    ASSERT_EQ(me.size(), 2u) << log;
    EXPECT_EQ(me[0], me[1]);
    EXPECT_THAT(me[0], ::testing::StartsWith(std::string("\"Bearer ") + OAuthServerProcess::kMarker));
}

// The token goes to the server it was issued for, never to another origin a redirect leads to.
TEST_F(AuthorisedSessionTest, ARedirectToAnotherOriginCarriesNoToken) {
    // The redirect leads to /landing on the server's "redirect" listener, which is another origin.
    EXPECT_THAT(exchange(kGet, "/api/redirect"), ElementsAre("answer 200 landed"));
    EXPECT_EQ(sentTo("/api/redirect").size(), 1u);
    // The landing request carried no Authorization value.
    EXPECT_THAT(sentTo("/landing", "redirect"), ElementsAre(""));
}

TEST_F(AuthorisedSessionTest, AnExpiredTokenIsRenewedOnceAndTheRequestSentAgain) {
    ASSERT_THAT(exchange(kGet, "/api/me"), ElementsAre(R"(answer 200 {"user": "user"})"));
    // Only the access token is expired, so renewal can use the refresh token.
    ASSERT_TRUE(server->control("POST", "/expire", R"({"access_only": true})"));

    EXPECT_THAT(exchange(kAuthorisedPost, "/api/me", "again"),
                ElementsAre(::testing::StartsWith("answer 200 ")));
    const std::vector<std::string> sent = sentTo("/api/me");
    // The first exchange's send, the POST with the expired token, and the POST sent again with the
    // renewed token.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], sent[1]);  // the expired token, refused by the server
    EXPECT_NE(sent[2], sent[1]);
    EXPECT_EQ(grantsOf(serverLog(), "refresh_token"), 1u);
}

TEST_F(AuthorisedSessionTest, ThreeRejectionsEndTheRequestAfterThreeSends) {
    // The server refuses the next three sends.
    ASSERT_TRUE(server->control("POST", "/reject", R"({"count": 3})"));
    EXPECT_THAT(exchange(kGet, "/api/me"), ElementsAre("failure 2006 Access token failed too many times"));
    EXPECT_EQ(sentTo("/api/me").size(), 3u);
    // A refresh comes after each of the first two rejections; the third ends the request without a
    // fourth send.
    EXPECT_EQ(grantsOf(serverLog(), "refresh_token"), 2u);
}

// A push stream refused with 401 comes again with a new token, and only the second answer's head
// and pieces reach the caller.
TEST_F(AuthorisedSessionTest, APushStreamAfterARejectionDeliversItsPiecesOnce) {
    // The first send is refused with 401, so the stream is requested a second time.
    ASSERT_TRUE(server->control("POST", "/reject", R"({"count": 1})"));
    const auto listener = std::make_shared<RecordingAuthListener>();
    comm::http::IHttpPushStreamDownloadPtr handle;
    ASSERT_EQ(session_
                  ->createPushStreamDownloadRequest(request(kGet, "/api/big"), nullptr, kAuthorisedTimeoutMs,
                                                    false, true, nullptr, listener, handle)
                  .getCode(),
              QDError::eNoError);
    ASSERT_TRUE(listener->waitForOutcomes(1));

    const std::vector<std::string> heard = listener->log.lines();
    // At least a head, one piece and "done".
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "headers 200");
    EXPECT_EQ(heard.back(), "done");
    // The refused first answer delivered no head.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "headers 200"), 1);
    const std::string body = listener->body();
    ASSERT_EQ(body.size(), 4u * 1024 * 1024);
    // Samples every 4093rd byte, each expected to be its index mod 251.
    for (size_t i = 0; i < body.size(); i += 4093) {
        ASSERT_EQ(static_cast<uint8_t>(body[i]), i % 251) << "at " << i;
    }
    // The refused send and the one that succeeded.
    EXPECT_EQ(sentTo("/api/big").size(), 2u);
}

}  // namespace
}  // namespace qdtest
