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

// Copies share their fields until one changes them; no change is ever seen by another copy,
// whichever way it is made.
TEST(JHttpResponse, CopiesNeverSeeEachOthersChanges) {
    JHttpResponse original;
    original.addHeader("A", "1");

    JHttpResponse added(original);
    added.addHeader("B", "2");
    JHttpResponse edited;
    edited = original;
    edited.getHeaders().front().value = "edited";
    JHttpResponse cleared(original);
    cleared.getHeaders().clear();

    EXPECT_THAT(headerTexts(original.getHeaders()), ElementsAre("A: 1"));
    EXPECT_THAT(headerTexts(added.getHeaders()), ElementsAre("A: 1", "B: 2"));
    EXPECT_THAT(headerTexts(edited.getHeaders()), ElementsAre("A: edited"));
    EXPECT_THAT(cleared.getHeaders(), IsEmpty());
}

// The changeable list stays the response's own: copies made after it was handed out do not see
// later changes through it, and assigning to the response fills that same list.
TEST(JHttpResponse, ListHandedOutStaysTheResponsesOwn) {
    JHttpResponse response;
    response.addHeader("A", "1");
    JHttpHeaderList& fields = response.getHeaders();

    const JHttpResponse copied(response);
    JHttpResponse assigned;
    assigned = response;
    fields.push_back(JHttpHeader{"B", "2"});
    EXPECT_THAT(headerTexts(copied.getHeaders()), ElementsAre("A: 1"));
    EXPECT_THAT(headerTexts(assigned.getHeaders()), ElementsAre("A: 1"));
    EXPECT_THAT(headerTexts(response.getHeaders()), ElementsAre("A: 1", "B: 2"));

    JHttpResponse other;
    other.addHeader("C", "3");
    response = other;
    EXPECT_THAT(headerTexts(fields), ElementsAre("C: 3"));
    other.addHeader("D", "4");
    EXPECT_THAT(headerTexts(fields), ElementsAre("C: 3"));

    response = std::move(other);
    EXPECT_THAT(headerTexts(fields), ElementsAre("C: 3", "D: 4"));
    EXPECT_THAT(other.getHeaders(), IsEmpty());  // NOLINT(bugprone-use-after-move)

    JHttpResponse taken(std::move(response));
    EXPECT_THAT(headerTexts(taken.getHeaders()), ElementsAre("C: 3", "D: 4"));
    EXPECT_THAT(fields, IsEmpty());
    fields.push_back(JHttpHeader{"E", "5"});
    EXPECT_THAT(headerTexts(taken.getHeaders()), ElementsAre("C: 3", "D: 4"));
}

}  // namespace
}  // namespace sockets::jhttp
