#include "sockets/jhttp/JHttpResponse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(JHttpResponse, StartsEmpty) {
    const JHttpResponse response;
    EXPECT_EQ(0u, response.getStatusCode());
    EXPECT_STREQ("", response.getVersion().c_str());
    EXPECT_STREQ("", response.getReasonPhrase().c_str());
    EXPECT_THAT(response.getHeaders(), IsEmpty());
    EXPECT_EQ(nullptr, response.getSocket());
    EXPECT_FALSE(response.isHeadResponse());
}

TEST(JHttpResponse, MarksAnswersToHeadRequests) {
    const struct {
        const char* method;
        bool head;
    } cases[] = {{"HEAD", true}, {"head", true},    {"HeAd", true},
                 {"GET", false}, {"HEADER", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        JHttpRequest request;
        request.setMethod(c.method);
        JHttpResponse response;
        response.setRequest(request);
        EXPECT_EQ(c.head, response.isHeadResponse());
    }
}

TEST(JHttpResponse, HoldsStatusLineAndFields) {
    JHttpResponse response;
    response.setStatusLine(404, "HTTP/1.1", " Not Found");
    response.addHeader("A", "1");
    response.addHeader("a", nullptr);
    EXPECT_EQ(404u, response.getStatusCode());
    EXPECT_STREQ("HTTP/1.1", response.getVersion().c_str());
    EXPECT_STREQ(" Not Found", response.getReasonPhrase().c_str());
    EXPECT_THAT(headerTexts(response.getHeaders()), ElementsAre("A: 1", "a: "));

    JHttpResponse copy(response);
    EXPECT_EQ(404u, copy.getStatusCode());
    EXPECT_EQ(2u, copy.getHeaders().size());

    JHttpResponse moved(std::move(response));
    EXPECT_STREQ(" Not Found", moved.getReasonPhrase().c_str());
    EXPECT_EQ(2u, moved.getHeaders().size());
    EXPECT_THAT(response.getHeaders(), IsEmpty());  // NOLINT(bugprone-use-after-move)

    JHttpResponse assigned;
    assigned = std::move(moved);
    EXPECT_EQ(404u, assigned.getStatusCode());
    EXPECT_THAT(moved.getHeaders(), IsEmpty());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace sockets::jhttp
