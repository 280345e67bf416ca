/*
 * Tests BearerTokenAgent on its own, with RejectionRecorder standing in for the owning context and
 * answer() and jsonOf() building responses and JSON. The cases cover challenge judging over a
 * table of 401 and other answers, and rejection reports with no listener, a live one and one that
 * has gone. They also cover header construction into a copy and in place, the token-free kept
 * response, also after the caller's answer is wiped, and the numeric scheme of its persistable
 * form.
 */
#include "comm/oauth/authorizer/BearerTokenAgent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "comm/oauth/state/PersistTokenAgentFactory.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/json/QDJsonSerializer.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"

namespace comm::http::auth {
namespace {

using testing::answer;
using testing::jsonOf;
using ::testing::StartsWith;

// Counts the rejections it hears and remembers the agent of the last one.
class RejectionRecorder : public ITokenAgentListener {
public:
    // Called through reportRejection with the agent itself, so lastAgent identifies which agent
    // reported.
    void onTokenRejected(const IHttpAuthTokenAgentPtr& agent) override {
        ++rejections;
        lastAgent = agent;
    }
    int rejections = 0;
    IHttpAuthTokenAgentPtr lastAgent;
};

// Every agent holds the token "at-51"; the agent keeps only a weak reference, so the caller's
// shared pointer alone keeps the listener alive, and nullptr gives an empty one.
std::shared_ptr<BearerTokenAgent> agentOf(const char* scheme,
                                          const std::shared_ptr<ITokenAgentListener>& listener,
                                          const char* response = "{}") {
    return std::make_shared<BearerTokenAgent>(scheme, "at-51", listener, jsonOf(response));
}

// Each row gives an answer, whether the token counts as rejected, and the error code and text
// prefix expected.
TEST(BearerTokenAgent, JudgesTheChallengesOfA401) {
    const struct {
        const char* name;
        HttpResponse response;
        bool rejected;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {"invalid_token", answer(401, {R"(Bearer realm="r", error="invalid_token")"}), true,
         QDError::eNoError, ""},
        {"invalid_token in capitals, scheme in lower case", answer(401, {R"(bearer error="INVALID_TOKEN")"}),
         true, QDError::eNoError, ""},
        {"another error", answer(401, {R"(Bearer error="insufficient_scope")"}), false,
         QDNetworkError::eAuthError, R"(Authorization error: "insufficient_scope")"},
        {"another error with a description",
         answer(401, {R"(Bearer error="invalid_request", error_description="no token")"}), false,
         QDNetworkError::eAuthError, R"(Authorization error: "invalid_request": "no token")"},
        {"an empty error", answer(401, {R"(Bearer error="")"}), false, QDNetworkError::eAuthError,
         "Unknown authorization error"},
        {"no error", answer(401, {R"(Bearer realm="r")"}), false, QDNetworkError::eAuthError,
         "Unknown authorization error"},
        {"only Basic", answer(401, {R"(Basic realm="r")"}), false, QDNetworkError::eAuthError,
         "Bearer authorization scheme not supported by the resource server"},
        {"a malformed value before a good one",
         answer(401, {"Bearer error", R"(Bearer error="invalid_token")"}), true, QDError::eNoError, ""},
        {"Basic before Bearer", answer(401, {"Basic realm=x", R"(Bearer error="invalid_token")"}), true,
         QDError::eNoError, ""},
        {"no challenge", answer(401, {}), false, QDError::eNoError, ""},
        {"not a 401", answer(403, {R"(Bearer error="invalid_token")"}), false, QDError::eNoError, ""},
        {"a success", answer(200, {}), false, QDError::eNoError, ""},
    };
    // A fresh listener and agent per row keep the rejection counts from adding up.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto listener = std::make_shared<RejectionRecorder>();
        const auto agent = agentOf("Bearer", listener);
        // The outputs are seeded opposite to the expectations, with eSomeError as the error, so a
        // row passes only if inspectResponse writes both of them.
        bool rejected = !testCase.rejected;
        QDResult error = QDError::eSomeError;
        EXPECT_EQ(agent->inspectResponse(testCase.response, rejected, error).getCode(), QDError::eNoError);
        EXPECT_EQ(rejected, testCase.rejected);
        EXPECT_EQ(error.getCode(), testCase.code);
        // An empty expected text requires an error without text; any other is checked as a prefix.
        if (*testCase.text == '\0') {
            EXPECT_TRUE(error.isTextEmpty());
        } else {
            EXPECT_THAT(error.getText(), StartsWith(testCase.text));
        }
        EXPECT_EQ(listener->rejections, testCase.rejected ? 1 : 0);
        if (testCase.rejected) {
            // Compared through the IHttpAuthTokenAgent base, the type the listener receives, to
            // show that the rejecting agent itself was passed.
            EXPECT_EQ(listener->lastAgent.get(), static_cast<IHttpAuthTokenAgent*>(agent.get()));
        }
    }
}

TEST(BearerTokenAgent, ARejectionWithoutAListenerOrAfterItWentIsStillReported) {
    // With no listener a rejection is still flagged and nothing is called.
    const auto agent = agentOf("User", nullptr);
    bool rejected = false;
    QDResult error;
    EXPECT_EQ(
        agent->inspectResponse(answer(401, {R"(User error="invalid_token")"}), rejected, error).getCode(),
        QDError::eNoError);
    EXPECT_TRUE(rejected);

    auto listener = std::make_shared<RejectionRecorder>();
    // A listener set after construction receives the next rejection.
    ASSERT_EQ(agent->setTokenAgentListener(listener).getCode(), QDError::eNoError);
    EXPECT_EQ(
        agent->inspectResponse(answer(401, {R"(User error="invalid_token")"}), rejected, error).getCode(),
        QDError::eNoError);
    EXPECT_EQ(listener->rejections, 1);
    // Dropping the only strong reference expires the agent's weak one; the next rejection finds no
    // listener yet is still flagged.
    listener.reset();
    EXPECT_EQ(
        agent->inspectResponse(answer(401, {R"(User error="invalid_token")"}), rejected, error).getCode(),
        QDError::eNoError);
    EXPECT_TRUE(rejected);
}

TEST(BearerTokenAgent, TheAuthorizedRequestIsACopyWithExactlyOneAuthorizationHeader) {
    const auto agent = agentOf("Bearer", nullptr);
    HttpRequest request;
    request.method = 1;
    request.host = "api.example";
    request.uri = "/v1/items?x=1";
    sockets::jhttp::JHttpHeaderEditor editor(request.headers);
    editor.addHeader("Accept", "application/json");
    editor.addHeader("authorization", "Basic old");
    editor.addHeader("X-Trace", "7");
    // Two Authorization headers in different letter case; the checks below show the new header
    // replaces both.
    editor.addHeader("AUTHORIZATION", "Bearer stale");

    HttpRequest authorized;
    // Set beforehand so the check below shows the copy overwrites it.
    authorized.uri = "/elsewhere";
    ASSERT_EQ(agent->generateAuthorizationHeader(request, authorized).getCode(), QDError::eNoError);
    EXPECT_EQ(authorized.method, 1);
    EXPECT_STREQ(authorized.host.c_str(), "api.example");
    EXPECT_STREQ(authorized.uri.c_str(), "/v1/items?x=1");
    std::vector<QDString> values;
    ASSERT_TRUE(
        sockets::jhttp::JHttpHeaderInterpreter(authorized.headers).getHeaderValues("Authorization", values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_STREQ(values[0].c_str(), "Bearer at-51");
    // Three: Accept, X-Trace and the one new Authorization header; both old ones are gone.
    EXPECT_EQ(authorized.headers.size(), 3u);
    // The caller's request keeps its own headers.
    EXPECT_EQ(request.headers.size(), 4u);

    // Authorising a request in place works the same.
    ASSERT_EQ(agent->generateAuthorizationHeader(request, request).getCode(), QDError::eNoError);
    // Authorised in place, the request's two old Authorization headers are likewise replaced by
    // one.
    ASSERT_TRUE(
        sockets::jhttp::JHttpHeaderInterpreter(request.headers).getHeaderValues("Authorization", values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_STREQ(values[0].c_str(), "Bearer at-51");
}

TEST(BearerTokenAgent, KeepsTheTokenResponseWithoutItsTokens) {
    // Both tokens next to two ordinary members, so the test can tell removed members from kept
    // ones.
    const QDJsonValue response =
        jsonOf(R"({"access_token":"at-51","refresh_token":"rt-9","token_type":"Bearer","expires_in":60})");
    const auto agent =
        std::make_shared<BearerTokenAgent>("Bearer", "at-51", std::weak_ptr<ITokenAgentListener>(), response);
    QDJsonValue kept;
    ASSERT_EQ(agent->getAuthResponse(kept).getCode(), QDError::eNoError);
    QDString text;
    ASSERT_FALSE(QDJsonSerializer::serialize(kept, text)._isQDResultError());
    // Neither token appears anywhere in the serialised kept response.
    EXPECT_EQ(std::string(text.c_str()).find("at-51"), std::string::npos);
    EXPECT_EQ(std::string(text.c_str()).find("rt-9"), std::string::npos);
    uint32_t expiresIn = 0;
    EXPECT_EQ(kept.getMember("expires_in", expiresIn).getCode(), QDError::eNoError);
    EXPECT_EQ(expiresIn, 60u);
    // The caller's response is left whole.
    QDString accessToken;
    // The caller's response still has its access token, so only the agent's copy lost it.
    EXPECT_EQ(response.getMember("access_token", accessToken).getCode(), QDError::eNoError);
}

TEST(BearerTokenAgent, TheKeptResponseOutlivesTheWipeOfTheAnswer) {
    QDJsonValue response = jsonOf(R"({"access_token":"at-51","token_type":"Bearer","scope":"read"})");
    // A member read through a handle is shared with every one-level copy of the answer.
    QDJsonValue scope;
    // This handle shares the "scope" string with the response, so the wipe below would also blank
    // a copy that was only one level deep.
    ASSERT_EQ(response.getMember("scope", scope).getCode(), QDError::eNoError);
    const auto agent =
        std::make_shared<BearerTokenAgent>("Bearer", "at-51", std::weak_ptr<ITokenAgentListener>(), response);
    // Afterwards the kept response still reads "read" and "Bearer", which shows it owns its own
    // strings.
    response.wipeStrings();
    QDJsonValue kept;
    ASSERT_EQ(agent->getAuthResponse(kept).getCode(), QDError::eNoError);
    QDString text;
    EXPECT_EQ(kept.getMember("scope", text).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "read");
    EXPECT_EQ(kept.getMember("token_type", text).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "Bearer");
}

// Only the exact spellings "Bearer" and "User" map to 0 and 1; the lower-case "bearer" and "MAC"
// are refused.
TEST(BearerTokenAgent, ItsPersistableFormNamesTheSchemeByNumber) {
    const struct {
        const char* scheme;
        QDResultCode code;
        uint32_t number;
    } cases[] = {{"Bearer", QDError::eNoError, 0},
                 {"User", QDError::eNoError, 1},
                 {"bearer", QDError::eUnexpected, 0},
                 {"MAC", QDError::eUnexpected, 0}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.scheme);
        const auto agent = agentOf(testCase.scheme, nullptr);
        IPersistTokenAgentPtr persistAgent;
        // The real PersistTokenAgentFactory, so getScheme() reports the number the agent passed
        // in.
        const QDResult result =
            agent->getPersistTokenAgent(std::make_shared<PersistTokenAgentFactory>(), persistAgent);
        EXPECT_EQ(result.getCode(), testCase.code);
        if (testCase.code == QDError::eNoError) {
            ASSERT_NE(persistAgent, nullptr);
            EXPECT_EQ(persistAgent->getScheme(), testCase.number);
        } else {
            EXPECT_THAT(result.getText(), StartsWith("Unexpected authorization scheme"));
            // A refused scheme leaves the output pointer null, because the factory is never
            // called.
            EXPECT_EQ(persistAgent, nullptr);
        }
    }
}

}  // namespace
}  // namespace comm::http::auth
