/*
 * Checks createTokenAgent only through what callers see. A good response gives an agent whose
 * Authorization header is the canonical scheme, a space and the token, and whose stored token is
 * secure. Each bad response gives eBadProtocol, the expected text and no agent.
 */
#include "comm/oauth/authorizer/TokenAgentFactory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/oauth/authorizer/IHttpAuthTokenAgentPersist.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "qdrt/core/QDResultCode.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace comm::http::auth {
namespace {

using ::testing::HasSubstr;
using testing::jsonOf;
using ::testing::StartsWith;

TEST(TokenAgentFactory, MakesAnAgentOfTheSchemeSpelledAsThisSystemWritesIt) {
    const struct {
        const char* response;
        const char* header;
    } cases[] = {
        {R"({"access_token":"at-1","token_type":"Bearer"})", "Bearer at-1"},
        {R"({"access_token":"at-2","token_type":"bearer"})", "Bearer at-2"},
        {R"({"access_token":"at-3","token_type":"uSeR"})", "User at-3"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.response);
        TokenAgentFactory factory;
        IHttpAuthTokenAgentPtr agent;
        // An empty weak listener is enough, since making the agent and generating a header never
        // need one here.
        ASSERT_EQ(factory.createTokenAgent(jsonOf(testCase.response), {}, agent).getCode(),
                  QDError::eNoError);
        HttpRequest authorized;
        // The header is built from an empty request, so the only Authorization header present is
        // the agent's own.
        ASSERT_EQ(agent->generateAuthorizationHeader(HttpRequest(), authorized).getCode(), QDError::eNoError);
        QDString value;
        ASSERT_TRUE(
            sockets::jhttp::JHttpHeaderInterpreter(authorized.headers).getHeader("Authorization", value));
        EXPECT_STREQ(value.c_str(), testCase.header);
        // Assumes the agent also implements IHttpAuthTokenAgentPersist; a null cast result here
        // would crash rather than fail.
        EXPECT_TRUE(
            std::dynamic_pointer_cast<IHttpAuthTokenAgentPersist>(agent)->getAccessToken().isSecure());
    }
}

TEST(TokenAgentFactory, RefusesResponsesWithoutAUsableTokenOrScheme) {
    const struct {
        const char* response;
        const char* text;
        // When the read failure is kept as the cause, the text need only contain the message;
        // otherwise it must begin with it.
        bool causeKept;
    } cases[] = {
        {R"({"token_type":"Bearer"})", "Missing access token", true},
        {R"({"access_token":7,"token_type":"Bearer"})", "Missing access token", true},
        {R"({"access_token":"at"})", "Missing token type", true},
        {R"({"access_token":"at","token_type":"MAC"})", "Unsupported authorization scheme", false},
        {R"({"access_token":"at","token_type":""})", "Unsupported authorization scheme", false},
        {R"({"access_token":"at\r\nX-Injected: 1","token_type":"Bearer"})", "Invalid access token", false},
        {R"({"access_token":"at\u007f","token_type":"Bearer"})", "Invalid access token", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.response);
        TokenAgentFactory factory;
        IHttpAuthTokenAgentPtr agent;
        const QDResult result = factory.createTokenAgent(jsonOf(testCase.response), {}, agent);
        EXPECT_EQ(result.getCode(), QDError::eBadProtocol);
        EXPECT_THAT(result.getText(), HasSubstr(testCase.text));
        if (!testCase.causeKept) {
            EXPECT_THAT(result.getText(), StartsWith(testCase.text));
        }
        // A refused response must leave the default-constructed pointer null.
        EXPECT_EQ(agent, nullptr);
    }
}

}  // namespace
}  // namespace comm::http::auth
