/*
 * Checks OAuthRequest, as built by OAuthRequestFactory, against a fake HTTP session: the exact
 * form body and transport settings of each request kind, the client credential header, one
 * exchange at a time, failures at send, silence after cancel or release, and how each HTTP answer
 * becomes one outcome. The fixture shares one fake session and one recording callback across the
 * requests of a test. Its answer helper plays the session's part by calling the listener of the
 * last exchange. Log output is captured so that warnings and the absence of secrets can be
 * checked.
 */
#include "comm/oauth/flow/OAuthRequest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/http/HttpResponse.h"
#include "comm/oauth/flow/OAuthRequestFactory.h"
#include "comm/oauth/testing/FakeHttpClientSession.h"
#include "comm/oauth/testing/OAuthRequestTestPeer.h"
#include "comm/oauth/testing/RecordingOAuthRequestCallback.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace comm::http::auth {
namespace {

constexpr char kRequestTokenUri[] = "https://server.test/token";
constexpr char kRevokeUri[] = "https://server.test/revoke";

// Returns a header of the built request as text, or the marker "(none)" when it is absent, so a
// missing header compares like any other value.
std::string header(const HttpRequest& request, const char* name) {
    QDString value;
    return sockets::jhttp::JHttpHeaderInterpreter(request.headers).getHeader(name, value) ? value.c_str()
                                                                                          : "(none)";
}

// A null content type leaves the Content-Type header out entirely, and each challenge becomes its
// own WWW-Authenticate header in the given order, which the 401 cases rely on.
HttpResponse response(int32_t status, const char* contentType,
                      const std::vector<std::string>& challenges = {}) {
    HttpResponse answer;
    answer.statusCode = status;
    if (contentType != nullptr) {
        answer.headers.push_back({"Content-Type", contentType});
    }
    for (const std::string& challenge : challenges) {
        answer.headers.push_back({"WWW-Authenticate", challenge.c_str()});
    }
    return answer;
}

QDMemBlock bytes(const std::string& text) {
    return QDMemBlock(text.data(), text.size());
}

enum class Kind { eRequest, eRevoke };

class OAuthRequestTest : public ::testing::Test {
protected:
    // Every test reads log output, so a capture that cannot attach fails the test before it runs.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    // All requests share the fixture's fake session, so session->last() and count() see every
    // exchange any request sends; the fifth argument is always empty here.
    OAuthRequestFactory factory(const QDString& clientId = "abc", const QDString& scope = "") {
        return OAuthRequestFactory(session, kRequestTokenUri, kRevokeUri, clientId, "", scope);
    }
    // Makes a password request for "user"/"pass word", or a revocation of "the-token" as a refresh
    // token, both reporting to the fixture callback; a failed creation is recorded, but the
    // possibly empty pointer is still returned.
    IOAuthRequestPtr make(Kind kind, const QDString& clientId = "abc") {
        OAuthRequestFactory requests = factory(clientId);
        IOAuthRequestPtr request;
        const QDResult made = kind == Kind::eRevoke
                                  ? requests.createRevokeRequest("the-token", true, callback, request)
                                  : requests.createPasswordRequest("user", "pass word", callback, request);
        EXPECT_EQ(QDError::eNoError, made.getCode());
        return request;
    }
    // Delivers an answer to the last exchange as the session would.
    void answer(int32_t status, const char* contentType, const std::string& body) {
        const FakeHttpClientSession::Record record = session->last();
        ASSERT_TRUE(record.listener);
        EXPECT_EQ(QDError::eNoError,
                  record.listener->onExchangeSuccess(response(status, contentType), bytes(body)).getCode());
    }

    QDLogCapture log;
    std::shared_ptr<FakeHttpClientSession> session = std::make_shared<FakeHttpClientSession>();
    std::shared_ptr<RecordingOAuthRequestCallback> callback =
        std::make_shared<RecordingOAuthRequestCallback>();
};

// Eight cases cover the password, code, refresh and revocation forms, with and without scope.
// Expected bodies list parameters alphabetically, percent-encode reserved bytes with lower-case
// hex and spaces as %20, and add scope only to token requests: the revoke case built with scope
// read has no scope parameter.
TEST_F(OAuthRequestTest, BuildsTheFourFormsExactly) {
    struct Case {
        const char* name;
        const char* scope;
        std::function<QDResult(OAuthRequestFactory&, IOAuthRequestPtr&)> create;
        const char* uri;
        const char* body;
    };
    // An empty callback, since these requests are only sent and never answered.
    const std::weak_ptr<IOAuthRequestCallback> none;
    const Case cases[] = {
        {"password", "",
         [&](OAuthRequestFactory& f, IOAuthRequestPtr& r) {
             // Space, ampersand, equals and plus in the password, and the escaped bytes in the
             // user name, must all come out percent-encoded in the body.
             return f.createPasswordRequest("j\xc3\xb6rg e", "p w&=+", none, r);
         },
         kRequestTokenUri, "grant_type=password&password=p%20w%26%3d%2b&username=j%c3%b6rg%20e"},
        {"password with scope", "read write",
         [&](OAuthRequestFactory& f, IOAuthRequestPtr& r) {
             return f.createPasswordRequest("u", "p", none, r);
         },
         kRequestTokenUri, "grant_type=password&password=p&scope=read%20write&username=u"},
        {"code", "",
         [&](OAuthRequestFactory& f, IOAuthRequestPtr& r) {
             return f.createCodeGrantRequest("c/1", "https://app.test/cb", none, r);
         },
         kRequestTokenUri,
         "code=c%2f1&grant_type=authorization_code&redirect_uri=https%3a%2f%2fapp.test%2fcb"},
        {"code with scope", "read",
         [&](OAuthRequestFactory& f, IOAuthRequestPtr& r) {
             return f.createCodeGrantRequest("c", "urn:x", none, r);
         },
         kRequestTokenUri, "code=c&grant_type=authorization_code&redirect_uri=urn%3ax&scope=read"},
        {"refresh", "",
         [&](OAuthRequestFactory& f, IOAuthRequestPtr& r) { return f.createRefreshRequest("r t", none, r); },
         kRequestTokenUri, "grant_type=refresh_token&refresh_token=r%20t"},
        {"refresh with scope", "read",
         [&](OAuthRequestFactory& f, IOAuthRequestPtr& r) { return f.createRefreshRequest("rt", none, r); },
         kRequestTokenUri, "grant_type=refresh_token&refresh_token=rt&scope=read"},
        {"revoke refresh token", "read",
         [&](OAuthRequestFactory& f, IOAuthRequestPtr& r) {
             return f.createRevokeRequest("t", true, none, r);
         },
         kRevokeUri, "token=t&token_type_hint=refresh_token"},
        {"revoke access token", "",
         [&](OAuthRequestFactory& f, IOAuthRequestPtr& r) {
             return f.createRevokeRequest("t", false, none, r);
         },
         kRevokeUri, "token=t&token_type_hint=access_token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OAuthRequestFactory requests = factory("abc", c.scope);
        IOAuthRequestPtr request;
        // Only send reaches the session, so the count taken before creation must be unchanged
        // after it.
        const size_t before = session->count();
        ASSERT_EQ(QDError::eNoError, c.create(requests, request).getCode());
        EXPECT_EQ(before, session->count()) << "creating a request sends nothing";
        ASSERT_EQ(QDError::eNoError, request->send().getCode());
        const FakeHttpClientSession::Record record = session->last();
        EXPECT_EQ(c.body, record.body);
        // Beyond the body, every form shares the same transport settings: a secure body, method
        // code 1, the form content type, a Basic client credential, a 30000 ms timeout, cookies
        // on, and redirects neither followed nor listened for.
        EXPECT_TRUE(record.bodySecure);
        EXPECT_EQ(1, record.request.method);
        EXPECT_STREQ(c.uri, record.request.uri.c_str());
        EXPECT_EQ("application/x-www-form-urlencoded", header(record.request, "Content-Type"));
        EXPECT_EQ("Basic YWJjOg==", header(record.request, "Authorization"));
        EXPECT_EQ(30000u, record.timeoutMs);
        EXPECT_TRUE(record.useCookies);
        EXPECT_FALSE(record.followRedirects);
        EXPECT_FALSE(record.hasRedirectListener);
    }
}

// A client ID containing a colon still yields a header but logs one warning naming the ID; an
// empty client ID sends no Authorization header at all and logs nothing.
TEST_F(OAuthRequestTest, ClientAuthentication) {
    struct Case {
        const char* clientId;
        const char* authorization;
        const char* warning;
    };
    const Case cases[] = {
        {"abc", "Basic YWJjOg==", nullptr},
        {"a:b", "Basic YTpiOg==", "Invalid client ID: a:b"},
        {"", "(none)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientId);
        // Cleared per case so that messages holds only what this case's request logged.
        log.clear();
        ASSERT_EQ(QDError::eNoError, make(Kind::eRequest, c.clientId)->send().getCode());
        const HttpRequest sent = session->last().request;
        EXPECT_EQ(c.authorization, header(sent, "Authorization"));
        QDString value;
        // The credential must be held as secure text whenever the header is present.
        if (sockets::jhttp::JHttpHeaderInterpreter(sent.headers).getHeader("Authorization", value)) {
            EXPECT_TRUE(value.isSecure());
        }
        const std::vector<std::string> messages = log.messages();
        EXPECT_EQ(c.warning == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.warning},
                  messages);
    }
}

// A second send while an exchange is outstanding fails with 2035, reaches neither the session nor
// the running exchange, and the request accepts a new send once the first exchange has been
// answered.
TEST_F(OAuthRequestTest, OneExchangeAtATime) {
    const IOAuthRequestPtr request = make(Kind::eRequest);
    ASSERT_EQ(QDError::eNoError, request->send().getCode());
    const QDResult second = request->send();
    EXPECT_EQ("failure 2035 Token request already in progress", describe(second));
    EXPECT_EQ(1u, session->count());
    EXPECT_EQ(0, session->last().exchange->cancels.load());

    // The answer ends the exchange and reaches the callback once, with the JSON as received.
    answer(200, "application/json", R"({"access_token":"a"})");
    ASSERT_EQ(QDError::eNoError, request->send().getCode());
    EXPECT_EQ(2u, session->count());
    EXPECT_EQ(std::vector<std::string>{R"(response {"access_token":"a"})"}, callback->outcomes());
}

// The fake session can fail either at upload or at the exchange; both codes come back from send
// with the generic text, nothing reaches the callback, and the request stays free for the next
// send.
TEST_F(OAuthRequestTest, SendFailuresLeaveNoExchange) {
    const IOAuthRequestPtr request = make(Kind::eRequest);
    session->uploadFailure = QDError::eNoMemory;
    EXPECT_EQ("failure 2004 Error returned", describe(request->send()));
    session->uploadFailure = QDError::eNoError;
    session->exchangeFailure = QDError::eNotInitialized;
    EXPECT_EQ("failure 2007 Error returned", describe(request->send()));
    session->exchangeFailure = QDError::eNoError;
    EXPECT_EQ(QDError::eNoError, request->send().getCode());
    EXPECT_TRUE(callback->outcomes().empty());
}

// Cancel acts on the exchange only once, and an answer to a cancelled exchange is dropped. A late
// failure from that exchange does not end the newer one, and an answer arriving after the request
// object is released is dropped too.
TEST_F(OAuthRequestTest, NothingIsHeardAfterCancelOrDrop) {
    IOAuthRequestPtr request = make(Kind::eRequest);
    ASSERT_EQ(QDError::eNoError, request->send().getCode());
    const FakeHttpClientSession::Record cancelled = session->last();
    request->cancel();
    // The second cancel finds nothing running, so the exchange still counts one cancel.
    request->cancel();
    EXPECT_EQ(1, cancelled.exchange->cancels.load());
    // session->last() is still the cancelled exchange here, so this answer goes to a listener
    // whose request no longer waits for it.
    answer(200, "application/json", R"({"access_token":"a"})");

    // A late outcome of the cancelled exchange does not end the next one.
    ASSERT_EQ(QDError::eNoError, request->send().getCode());
    // The old listener accepts the failure, but the 2035 below shows that the new exchange is
    // still the one in progress.
    EXPECT_EQ(QDError::eNoError, cancelled.listener->handleFailure(QDResult(QDError::eIOError)).getCode());
    EXPECT_EQ("failure 2035 Token request already in progress", describe(request->send()));

    const IHttpExchangeListenerPtr running = session->last().listener;
    // Releases the last reference while the exchange runs; the listener kept by the session must
    // still accept the answer without reporting it.
    request.reset();
    EXPECT_EQ(QDError::eNoError,
              running->onExchangeSuccess(response(200, "application/json"), bytes("{}")).getCode());
    EXPECT_TRUE(callback->outcomes().empty());
}

// Three consecutive exchanges on one request show a transport failure passed on with its own code
// and text, a 400 mapped with its description, and a token delivered as received. Every captured
// log line is then searched for the password, raw and percent-encoded, the start of the Basic
// credential, and the access token.
TEST_F(OAuthRequestTest, TransportFailuresPassUnchangedAndSecretsStayOutOfTheLog) {
    const IOAuthRequestPtr request = make(Kind::eRequest);
    ASSERT_EQ(QDError::eNoError, request->send().getCode());
    EXPECT_EQ(
        QDError::eNoError,
        session->last().listener->handleFailure(QDResult(QDError::eIOError, "Connection reset")).getCode());
    ASSERT_EQ(QDError::eNoError, request->send().getCode());
    // The error description repeats the password, so it may appear in the outcome but must not
    // reach the log.
    answer(400, "application/json", R"({"error":"invalid_grant","error_description":"pass word"})");
    ASSERT_EQ(QDError::eNoError, request->send().getCode());
    answer(200, "application/json", R"({"access_token":"secret-access"})");
    EXPECT_EQ((std::vector<std::string>{"failure 2010 Connection reset",
                                        "failure 2003 Authorization error: invalid_grant|Authorization error "
                                        "description: pass word|Error occurred",
                                        R"(response {"access_token":"secret-access"})"}),
              callback->outcomes());
    for (const std::string& line : log.lines()) {
        for (const char* secret : {"pass word", "pass%20word", "YWJjOg", "secret-access"}) {
            EXPECT_EQ(std::string::npos, line.find(secret)) << line;
        }
    }
}

// Feeds canned answers straight to interpretAnswer through the test peer, with no exchange sent,
// and compares either the failure text or the serialized JSON. For token requests, only a 200 with
// an application/json type (parameters allowed, text/json refused) and a JSON body succeeds. A
// revocation at 200 yields an empty object whatever the body. 400 bodies map error names
// regardless of case, and a missing, non-string or array error gives the invalid-response failure.
TEST(OAuthRequestAnswers, MapsEveryAnswerToOneOutcome) {
    struct Case {
        const char* name;
        Kind kind;
        int32_t status;
        const char* contentType;
        std::vector<std::string> challenges;
        std::string body;
        std::string outcome;
    };
    // Unexpected statuses expect 13302 for 302 and 13500 for 500, but plain 13000 for 201, 204 and
    // 599. For 401, an error in a Basic challenge (even when written "basic") wins over the body,
    // and a Bearer challenge and an unparsable entry before it are passed over. A Basic challenge
    // without an error falls back to a JSON body, and an empty error is a format failure.
    const Case cases[] = {
        {"token",
         Kind::eRequest,
         200,
         "application/json",
         {},
         R"({"access_token":"a","expires_in":5})",
         R"(response {"access_token":"a","expires_in":5})"},
        {"token with charset",
         Kind::eRequest,
         200,
         "application/json; charset=utf-8",
         {},
         R"({"a":1})",
         R"(response {"a":1})"},
        {"token as text/json",
         Kind::eRequest,
         200,
         "text/json",
         {},
         R"({"a":1})",
         "failure 2017 Invalid response format on 200 success"},
        {"token not JSON",
         Kind::eRequest,
         200,
         "application/json",
         {},
         "<html>",
         "failure 2017 Invalid response format on 200 success"},
        {"token empty",
         Kind::eRequest,
         200,
         nullptr,
         {},
         "",
         "failure 2017 Invalid response format on 200 success"},
        {"revoke empty", Kind::eRevoke, 200, nullptr, {}, "", "response {}"},
        {"revoke JSON", Kind::eRevoke, 200, "application/json", {}, R"({"revoked":true})", "response {}"},
        {"revoke HTML", Kind::eRevoke, 200, "text/html", {}, "<html>", "response {}"},
        {"revoke 204",
         Kind::eRevoke,
         204,
         nullptr,
         {},
         "",
         "failure 13000 Unexpected HTTP error|HTTP status 204"},
        {"token 201",
         Kind::eRequest,
         201,
         "application/json",
         {},
         "{}",
         "failure 13000 Unexpected HTTP error|HTTP status 201"},
        {"redirect",
         Kind::eRequest,
         302,
         "text/html",
         {},
         "",
         "failure 13302 Unexpected HTTP error|HTTP status 302"},
        {"server error",
         Kind::eRequest,
         500,
         "text/html",
         {},
         "<html>",
         "failure 13500 Unexpected HTTP error|HTTP status 500"},
        {"odd status",
         Kind::eRequest,
         599,
         nullptr,
         {},
         "",
         "failure 13000 Unexpected HTTP error|HTTP status 599"},
        {"400 JSON",
         Kind::eRequest,
         400,
         "application/json",
         {},
         R"({"error":"invalid_request"})",
         "failure 2017 Authorization error: invalid_request|Error occurred"},
        {"400 text",
         Kind::eRequest,
         400,
         "text/plain",
         {},
         R"({"error":"invalid_request"})",
         "failure 2017 Invalid response format on 400 error"},
        {"400 capitals",
         Kind::eRequest,
         400,
         "application/json",
         {},
         R"({"error":"INVALID_GRANT"})",
         "failure 2003 Authorization error: invalid_grant|Error occurred"},
        {"400 unknown error",
         Kind::eRequest,
         400,
         "application/json",
         {},
         R"({"error":"slow_down"})",
         "failure 2020 Unrecognized authorization error|Error occurred"},
        {"400 numeric error",
         Kind::eRequest,
         400,
         "application/json",
         {},
         R"({"error":400})",
         "failure 2020 Invalid authorization error response"},
        {"400 no error",
         Kind::eRequest,
         400,
         "application/json",
         {},
         R"({"message":"x"})",
         "failure 2020 Invalid authorization error response"},
        {"400 array",
         Kind::eRequest,
         400,
         "application/json",
         {},
         "[]",
         "failure 2020 Invalid authorization error response"},
        {"400 description",
         Kind::eRequest,
         400,
         "application/json",
         {},
         R"({"error":"unauthorized_client","error_description":"not this one"})",
         "failure 2006 Authorization error: unauthorized_client|Authorization error description: not this "
         "one|Error occurred"},
        {"400 grant type",
         Kind::eRequest,
         400,
         "application/json",
         {},
         R"({"error":"unsupported_grant_type"})",
         "failure 2018 Authorization error: unsupported_grant_type|Error occurred"},
        {"400 scope",
         Kind::eRequest,
         400,
         "application/json",
         {},
         R"({"error":"invalid_scope"})",
         "failure 2005 Authorization error: invalid_scope|Error occurred"},
        {"revoke 400",
         Kind::eRevoke,
         400,
         "application/json",
         {},
         R"({"error":"invalid_request"})",
         "failure 2017 Authorization error: invalid_request|Error occurred"},
        {"401 challenge beats body",
         Kind::eRequest,
         401,
         "application/json",
         {R"(Basic realm="oauth", error="invalid_client")"},
         R"({"error":"invalid_grant"})",
         "failure 4005 Authorization error: invalid_client|Error occurred"},
        {"401 challenge description",
         Kind::eRequest,
         401,
         nullptr,
         {R"(Bearer error="invalid_token")",
          "garbage=", R"(basic error="invalid_client", error_description="who")"},
         "",
         "failure 4005 Authorization error: invalid_client|Authorization error description: who|Error "
         "occurred"},
        {"401 Basic without error, JSON body",
         Kind::eRequest,
         401,
         "application/json",
         {R"(Basic realm="oauth")"},
         R"({"error":"invalid_client"})",
         "failure 4005 Authorization error: invalid_client|Error occurred"},
        {"401 Basic without error, no JSON",
         Kind::eRequest,
         401,
         "text/html",
         {R"(Basic realm="oauth")"},
         "<html>",
         "failure 2017 Invalid response format on 401 error"},
        {"401 empty error",
         Kind::eRequest,
         401,
         nullptr,
         {R"(Basic error="")"},
         "",
         "failure 2017 Invalid response format on 401 error"},
    };
    auto session = std::make_shared<FakeHttpClientSession>();
    // Built directly rather than through the factory; the last flag differs between the token and
    // revoke instances, and each case uses the one matching its kind.
    OAuthRequest token(session, kRequestTokenUri, QDQueryString(), "abc", "", {}, true);
    OAuthRequest revoke(session, kRevokeUri, QDQueryString(), "abc", "", {}, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDJsonValue json;
        const QDResult result = OAuthRequestTestPeer::interpretAnswer(
            c.kind == Kind::eRevoke ? revoke : token, response(c.status, c.contentType, c.challenges),
            bytes(c.body), json);
        // Failures compare by their described code and text; successes by the serialized JSON,
        // prefixed as the recording callback shows them.
        if (result._isQDResultError()) {
            EXPECT_EQ(c.outcome, describe(result));
        } else {
            QDString text;
            ASSERT_EQ(QDError::eNoError, QDJsonSerializer::serialize(json, text).getCode());
            EXPECT_EQ(c.outcome, std::string("response ") + text.c_str());
        }
    }
}

}  // namespace
}  // namespace comm::http::auth
