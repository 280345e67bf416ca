/*
 * Tests the public token agent adapter over an internal agent that TokenAgentFactory makes from a
 * bearer token response with access token "at1". The fixture installs an HTTP session provider and
 * clears it in TearDown; one test clears it early to show that signing needs it. The cases check
 * header values for several methods and addresses, the order in which arguments are checked, and
 * how responses map to result codes and error objects.
 */
#include "endpoint/auth/HttpTokenAgentAdapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vantor/http/IHttpResponse.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <string>

#include "comm/http/HttpSessionProvider.h"
#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "endpoint/http/HttpResponse.h"
#include "endpoint/http/HttpSessionProviderHolder.h"

namespace endpoint::auth {
namespace {

using comm::http::auth::testing::answer;
using comm::http::auth::testing::jsonOf;
using ::testing::HasSubstr;
using vantor::types::RefPtr;

class HttpTokenAgentAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        http::HttpSessionProviderHolder::set(std::make_shared<comm::http::HttpSessionProvider>());
        comm::http::auth::IHttpAuthTokenAgentPtr agent;
        ASSERT_EQ(
            comm::http::auth::TokenAgentFactory()
                .createTokenAgent(jsonOf(R"({"access_token": "at1", "token_type": "bearer"})"), {}, agent)
                .getCode(),
            QDError::eNoError);
        agent_.ref() = sdk::api::types::makeRetained<HttpTokenAgentAdapter>(agent);
    }
    void TearDown() override { http::HttpSessionProviderHolder::set(nullptr); }

    RefPtr<vantor::auth::IHttpTokenAgent> agent_;
};

TEST_F(HttpTokenAgentAdapterTest, GivesTheHeaderValueOfAnAddress) {
    // Read together, the cases show the order of checks: a null address first (2002), then parsing
    // (2017, even with method 7), then the method (2005).
    const struct {
        const char* name;
        int method;
        const char* address;
        vantor::RCode expected;
    } cases[] = {
        {"a GET", 0, "https://server.test/api/me?x=1", 2000},
        {"an OPTIONS", 6, "https://server.test:8443/", 2000},
        {"method 7, checked after the address", 7, "https://server.test/api/me", 2005},
        {"method 7 and an address that does not parse", 7, "https:///api/me", 2017},
        {"an address that does not parse", 0, "https:///api/me", 2017},
        {"no address", 0, nullptr, 2002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<vantor::types::IString> value;
        EXPECT_EQ(agent_->generateAuthorizationHeader(static_cast<vantor::http::EHttpMethod>(c.method),
                                                      c.address, value.ref()),
                  c.expected);
        if (c.expected == 2000) {
            ASSERT_TRUE(value.get() != nullptr);
            EXPECT_STREQ(value->c_str(), "Bearer at1");
            // "Bearer at1" has ten characters, so length counts the text without any terminator.
            EXPECT_EQ(value->length(), 10u);
        } else {
            // On failure the out-parameter keeps the null it started with.
            EXPECT_TRUE(value.get() == nullptr);
        }
    }
}

TEST_F(HttpTokenAgentAdapterTest, NeedsTheLibraryRunningForTheHeaderValue) {
    // With the provider gone, a valid address answers 2007, but a null address still answers 2002
    // because conversion comes first.
    http::HttpSessionProviderHolder::set(nullptr);
    RefPtr<vantor::types::IString> value;
    EXPECT_EQ(agent_->generateAuthorizationHeader(vantor::http::eHttpMethodGet, "https://server.test/",
                                                  value.ref()),
              2007u);
    EXPECT_EQ(agent_->generateAuthorizationHeader(vantor::http::eHttpMethodGet, nullptr, value.ref()), 2002u);
}

TEST_F(HttpTokenAgentAdapterTest, TellsWhatAResponseMeansForTheToken) {
    const struct {
        const char* name;
        comm::http::HttpResponse response;
        vantor::RCode expected;
        const char* error;  // a part of the error's reason, or null for none
    } cases[] = {
        {"200", answer(200, {}), 2000, nullptr},
        {"401 without a challenge", answer(401, {}), 2000, nullptr},
        {"invalid_token", answer(401, {R"(Bearer error="invalid_token")"}), 1005, nullptr},
        {"another bearer error", answer(401, {R"(Bearer error="invalid_request", error_description="No")"}),
         2305, "No"},
        {"Basic only", answer(401, {R"(Basic realm="x")"}), 2305,
         "authorization scheme not supported by the resource server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<vantor::http::IHttpResponse> response;
        ASSERT_EQ(http::makeHttpResponse(c.response, response.ref()), 2000u);
        RefPtr<vantor::types::IResult> error;
        // In these cases a 200 or a bare 401 answers success, invalid_token answers 1005 with no
        // error object, and any other bearer error or a Basic-only challenge answers 2305 with an
        // error object carrying the reason.
        EXPECT_EQ(agent_->inspectResponse(response.get(), error.ref()), c.expected);
        if (c.error == nullptr) {
            EXPECT_TRUE(error.get() == nullptr);
        } else {
            ASSERT_TRUE(error.get() != nullptr);
            EXPECT_EQ(error->code(), 2305u);
            EXPECT_THAT(error->reason(), HasSubstr(c.error));
        }
    }
    RefPtr<vantor::types::IResult> error;
    // A null response is refused with 2005 before anything is read.
    EXPECT_EQ(agent_->inspectResponse(nullptr, error.ref()), 2005u);
}

}  // namespace
}  // namespace endpoint::auth
