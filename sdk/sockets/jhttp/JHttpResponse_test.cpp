#include "sockets/jhttp/JHttpResponse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sockets/jhttp/JHttpBodyFraming.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/testing/JHttpHeaderText.h"
#include "sockets/jscheduler/testing/JLoopback.h"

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

// A response on the client end of a loopback connection, as the head stage leaves it.
JHttpResponse answer(const jscheduler::JLoopbackPair& pair, const char* version, uint32_t status,
                     const std::vector<std::pair<const char*, const char*>>& fields,
                     const JHttpRequest& request) {
    JHttpResponse response;
    response.setRequest(request);
    response.setStatusLine(status, QDString(version), QDString("Reason"));
    for (const auto& field : fields) {
        response.addHeader(field.first, field.second);
    }
    response.setSocket(pair.client);
    return response;
}

TEST(JHttpResponse, SaysWhetherItsConnectionMayCarryAnotherExchange) {
    const std::pair<const char*, const char*> length5{"Content-Length", "5"};
    const std::pair<const char*, const char*> chunked{"Transfer-Encoding", "chunked"};
    const struct {
        const char* name;
        const char* version;
        uint32_t status;
        std::vector<std::pair<const char*, const char*>> fields;
        const char* method;
        bool upgrade;   // the request carried "Upgrade"
        bool bodyRead;  // the body was marked read to its end
        bool stray;     // the peer sent bytes beyond the message
        bool reusable;
    } cases[] = {
        {"a length, read", "HTTP/1.1", 200, {length5}, "GET", false, true, false, true},
        {"a length, not read", "HTTP/1.1", 200, {length5}, "GET", false, false, false, false},
        {"a length of 0", "HTTP/1.1", 200, {{"Content-Length", "0"}}, "GET", false, false, false, true},
        {"chunked, read", "HTTP/1.1", 200, {chunked}, "GET", false, true, false, true},
        {"chunked, not read", "HTTP/1.1", 200, {chunked}, "GET", false, false, false, false},
        {"until the close", "HTTP/1.1", 200, {}, "GET", false, true, false, false},
        {"a last coding other than chunked",
         "HTTP/1.1",
         200,
         {{"Transfer-Encoding", "chunked, gzip"}},
         "GET",
         false,
         true,
         false,
         false},
        {"both framing fields", "HTTP/1.1", 200, {chunked, length5}, "GET", false, true, false, false},
        {"a length no peer agrees on",
         "HTTP/1.1",
         200,
         {{"Content-Length", "5, 6"}},
         "GET",
         false,
         true,
         false,
         false},
        {"Connection: close",
         "HTTP/1.1",
         200,
         {length5, {"Connection", "close"}},
         "GET",
         false,
         true,
         false,
         false},
        {"'close' among the tokens",
         "HTTP/1.1",
         200,
         {length5, {"Connection", "Keep-Alive, CLOSE"}},
         "GET",
         false,
         true,
         false,
         false},
        {"HTTP/1.0", "HTTP/1.0", 200, {length5}, "GET", false, true, false, false},
        {"HTTP/1.0 kept alive",
         "HTTP/1.0",
         200,
         {length5, {"Connection", "keep-alive"}},
         "GET",
         false,
         true,
         false,
         true},
        {"another version", "HTTP/2.0", 200, {length5}, "GET", false, true, false, false},
        {"204", "HTTP/1.1", 204, {}, "GET", false, false, false, true},
        {"304 with a length", "HTTP/1.1", 304, {length5}, "GET", false, false, false, true},
        {"HEAD with a length", "HTTP/1.1", 200, {length5}, "HEAD", false, false, false, true},
        {"101 without an upgrade request", "HTTP/1.1", 101, {}, "GET", false, false, false, false},
        {"101 after an upgrade request", "HTTP/1.1", 101, {}, "GET", true, false, false, true},
        {"bytes beyond the message", "HTTP/1.1", 200, {length5}, "GET", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const jscheduler::JLoopbackPair pair = jscheduler::JLoopback::connect();
        JHttpRequest request;
        request.setMethod(c.method);
        if (c.upgrade) {
            JHttpHeaderEditor(request.getHeaders()).addHeader(QDString("Upgrade"), QDString("websocket"));
        }
        JHttpResponse response = answer(pair, c.version, c.status, c.fields, request);
        if (c.bodyRead) {
            response.markBodyRead();
        }
        if (c.stray) {
            jscheduler::JLoopback::writeAll(*pair.server, "HTTP/1.1 200 OK\r\n\r\n");
            jscheduler::JLoopback::waitForBytes(*pair.client, 19);
        }
        EXPECT_EQ(c.reusable, response.mayReuseConnection());
        // The same verdict from the framing kept once the head is complete, as a stage keeps it.
        response.keepFraming();
        EXPECT_EQ(c.reusable, JHttpResponse(response).mayReuseConnection());
    }
}

TEST(JHttpResponse, EveryCopyOfAHeadLearnsThatItsBodyWasRead) {
    const jscheduler::JLoopbackPair pair = jscheduler::JLoopback::connect();
    const JHttpResponse head = answer(pair, "HTTP/1.1", 200, {{"Content-Length", "5"}}, JHttpRequest());
    JHttpResponse reader(head);
    JHttpResponse moved;
    moved = JHttpResponse(head);
    EXPECT_FALSE(head.mayReuseConnection());

    reader.markBodyRead();
    EXPECT_TRUE(head.mayReuseConnection());
    EXPECT_TRUE(moved.mayReuseConnection());

    // A connection released, or closed, carries nothing.
    moved.setSocket(nullptr);
    EXPECT_FALSE(moved.mayReuseConnection());
    pair.client->close();
    EXPECT_FALSE(head.mayReuseConnection());
    // A response without a connection has no mark to set.
    JHttpResponse unconnected;
    unconnected.markBodyRead();
    EXPECT_FALSE(unconnected.mayReuseConnection());
}

// A thread keeps the blocks of the heads it let go for the next ones it makes: a head made there
// starts with its body unread and only its own fields, whether the last copy of the head before it
// went on this thread or on another.
TEST(JHttpResponse, HeadsMadeAfterOthersWentStartAfresh) {
    const jscheduler::JLoopbackPair pair = jscheduler::JLoopback::connect();
    const std::function<void(JHttpResponse)> letGoHere = [](JHttpResponse /*last*/) {};
    const std::function<void(JHttpResponse)> letGoElsewhere = [](JHttpResponse last) {
        std::thread([copy = std::move(last)] {}).join();
    };
    for (const auto& letGo : {letGoHere, letGoElsewhere, letGoHere}) {
        JHttpResponse earlier = answer(pair, "HTTP/1.1", 200, {{"Content-Length", "5"}}, JHttpRequest());
        earlier.markBodyRead();
        ASSERT_TRUE(earlier.mayReuseConnection());
        letGo(std::move(earlier));

        const JHttpResponse next = answer(pair, "HTTP/1.1", 200, {{"Content-Length", "7"}}, JHttpRequest());
        EXPECT_FALSE(next.mayReuseConnection());
        EXPECT_THAT(headerTexts(next.getHeaders()), ElementsAre("Content-Length: 7"));
    }
}

// The status line's texts are shared by copies: a new status line, in either form, reaches no copy.
// The counted form takes exactly the lengths given.
TEST(JHttpResponse, CopiesKeepTheirStatusLine) {
    JHttpResponse original;
    original.setStatusLine(200, QDString("HTTP/1.1"), QDString("OK"));
    const JHttpResponse before(original);
    const char line[] = "HTTP/1.0 404 Not Found";
    ASSERT_EQ(QDError::eNoError, original.setStatusLine(404, line, 8, line + 13, 9).getCode());
    const JHttpResponse counted(original);
    original.setStatusLine(0, QDString(), QDString());

    EXPECT_EQ(200u, before.getStatusCode());
    EXPECT_STREQ("HTTP/1.1", before.getVersion().c_str());
    EXPECT_STREQ("OK", before.getReasonPhrase().c_str());
    EXPECT_EQ(404u, counted.getStatusCode());
    EXPECT_STREQ("HTTP/1.0", counted.getVersion().c_str());
    EXPECT_STREQ("Not Found", counted.getReasonPhrase().c_str());
    EXPECT_EQ(0u, original.getStatusCode());
    EXPECT_STREQ("", original.getVersion().c_str());
    EXPECT_STREQ("", original.getReasonPhrase().c_str());
}

// The framing kept once the head is complete goes with the response's copies, and every change
// that may alter it is answered afresh: the response changed answers for its new state, the copy
// made before for the old one.
TEST(JHttpResponse, KeptFramingNeverOutlivesWhatItWasDerivedFrom) {
    using Kind = JHttpBodyFraming::Kind;
    const auto anotherHead = [] {
        JHttpResponse other;
        other.setStatusLine(200, QDString("HTTP/1.1"), QDString("OK"));
        other.addHeader("Content-Length", "9");
        return other;
    };
    const struct {
        const char* name;
        std::function<void(JHttpResponse&)> change;
        Kind kind;
        uint64_t length;
    } cases[] = {
        {"nothing", [](JHttpResponse&) {}, Kind::eLength, 5},
        {"kept again", [](JHttpResponse& r) { r.keepFraming(); }, Kind::eLength, 5},
        {"a field added", [](JHttpResponse& r) { r.addHeader("Transfer-Encoding", "chunked"); },
         Kind::eChunked, 0},
        {"a field changed through the list handed out",
         [](JHttpResponse& r) { r.getHeaders().front().value = "7"; }, Kind::eLength, 7},
        {"kept, then changed through the list handed out",
         [](JHttpResponse& r) {
             JHttpHeaderList& fields = r.getHeaders();
             r.keepFraming();
             fields.front().value = "8";
         },
         Kind::eLength, 8},
        {"a new status line",
         [](JHttpResponse& r) { r.setStatusLine(204, QDString("HTTP/1.1"), QDString()); }, Kind::eNone, 0},
        {"a new status line from counted texts",
         [](JHttpResponse& r) {
             ASSERT_EQ(QDError::eNoError, r.setStatusLine(304, "HTTP/1.1", 8, "", 0).getCode());
         },
         Kind::eNone, 0},
        {"the answer to a HEAD request",
         [](JHttpResponse& r) {
             JHttpRequest head;
             head.setMethod("HEAD");
             r.setRequest(head);
         },
         Kind::eNone, 0},
        {"another head assigned", [&](JHttpResponse& r) { r = anotherHead(); }, Kind::eLength, 9},
        {"another head moved in",
         [&](JHttpResponse& r) {
             JHttpResponse other = anotherHead();
             r = std::move(other);
         },
         Kind::eLength, 9},
        {"another head with its framing kept",
         [&](JHttpResponse& r) {
             JHttpResponse other = anotherHead();
             other.keepFraming();
             r = other;
         },
         Kind::eLength, 9},
        {"moved out", [](JHttpResponse& r) { JHttpResponse taken(std::move(r)); }, Kind::eUntilClose, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpResponse response;
        response.setStatusLine(200, QDString("HTTP/1.1"), QDString("OK"));
        response.addHeader("Content-Length", "5");
        response.keepFraming();
        const JHttpResponse copy(response);
        c.change(response);

        JHttpBodyFraming framing;
        ASSERT_EQ(QDError::eNoError, JHttpBodyFraming::derive(response, framing).getCode());
        EXPECT_EQ(c.kind, framing.getKind());
        EXPECT_EQ(c.length, framing.getLength());
        JHttpBodyFraming copied;
        ASSERT_EQ(QDError::eNoError, JHttpBodyFraming::derive(copy, copied).getCode());
        EXPECT_EQ(Kind::eLength, copied.getKind());
        EXPECT_EQ(5u, copied.getLength());
    }
}

}  // namespace
}  // namespace sockets::jhttp
