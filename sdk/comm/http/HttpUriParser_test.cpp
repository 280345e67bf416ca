/*
 * Checks parseAbsoluteUri along the whole path a parser takes. Each address is parsed on a
 * capturing scheduler, and the one notify task it posts is run by hand. The task's name and the
 * recorded outcome then show which report was chosen and what it carried. A table covers accepted
 * forms (case folding, default and explicit ports, IPv4 and IPv6 literals, no scheme) and every
 * rejection with its exact text. A second test shows that a report whose parser was released
 * reaches no listener.
 */
#include "comm/http/HttpUriParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/http/testing/NotifyCapturingScheduler.h"
#include "comm/http/testing/RecordingUriParseListener.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {
namespace {

// Copies an address-set list into std::string values, so it compares directly with a table row's
// expected vector; an empty entry stays an empty string.
std::vector<std::string> textsOfList(const io::ffo::TStringList& list) {
    std::vector<std::string> result;
    for (const QDString& entry : list) {
        result.emplace_back(entry.c_str());
    }
    return result;
}

// Parses text on a capturing scheduler and runs the one report it posts.
RecordingUriParseListener::Outcome parseAndReport(const char* text, std::string* taskName) {
    // A new scheduler and listener on each call keep one case's tasks and outcomes out of the
    // next.
    NotifyCapturingScheduler scheduler;
    const auto listener = std::make_shared<RecordingUriParseListener>();
    const auto parser = std::make_shared<HttpUriParser>(QDString(text), listener);
    parser->parse(&scheduler);
    // parse posts exactly one task, success or error; any other count returns an empty outcome
    // instead of reading a task that is not there.
    EXPECT_EQ(scheduler.notifyTasks.size(), 1u);
    if (scheduler.notifyTasks.empty()) {
        return {};
    }
    *taskName = scheduler.notifyTasks.front()->getName().c_str();
    // The task's weak pointer still finds the parser, because parser holds it here, so the
    // listener hears the outcome.
    EXPECT_EQ(scheduler.runNotifyTasks().getCode(), QDError::eNoError);
    const std::vector<RecordingUriParseListener::Outcome> outcomes = listener->outcomes();
    EXPECT_EQ(outcomes.size(), 1u);
    // An empty outcome lets the caller's field checks fail instead of reading past an empty
    // vector.
    return outcomes.empty() ? RecordingUriParseListener::Outcome{} : outcomes.front();
}

TEST(HttpUriParser, SplitsAnAddressOrReportsWhyNot) {
    // A row with a null scheme is a failure: only its error text is checked, and its other fields
    // stay empty.
    struct Case {
        const char* text;
        const char* scheme;  // null: a failure with `error` as its whole text
        const char* hostPort;
        std::vector<std::string> names;  // the one address of the set
        std::vector<std::string> ips;
        int32_t port;
        const char* resource;
        const char* error;
    };
    // Each success row expects one name or one IP, with the other empty. An IPv4 literal fills
    // ips; anything else, IPv6 literals included, fills names. In the first row, scheme and host
    // come back lower case, 8443 stays in hostPort because it is not the default, and the resource
    // keeps the query and fragment. With https on 443, hostPort drops the port but ports still
    // lists 443. A text with no scheme is read as http on port 80.
    const Case cases[] = {
        {"HTTPS://Api.Example.COM:8443/v1/items?q=1&r=2#top",
         "https",
         "api.example.com:8443",
         {"api.example.com"},
         {""},
         8443,
         "/v1/items?q=1&r=2#top",
         nullptr},
        // An IPv4 literal is the address alone, without a name.
        {"http://192.168.1.20", "http", "192.168.1.20", {""}, {"192.168.1.20"}, 80, "/", nullptr},
        // An IPv6 literal is no IPv4 address, so it keys the set as a name.
        {"https://[2001:db8::1]:8443/x",
         "https",
         "[2001:db8::1]:8443",
         {"2001:db8::1"},
         {""},
         8443,
         "/x",
         nullptr},
        {"example.com/path", "http", "example.com", {"example.com"}, {""}, 80, "/path", nullptr},
        {"https://example.com:443", "https", "example.com", {"example.com"}, {""}, 443, "/", nullptr},
        {"http://example.com:65534/",
         "http",
         "example.com:65534",
         {"example.com"},
         {""},
         65534,
         "/",
         nullptr},
        // The query and the fragment stay out of the host.
        {"https://Example.com?x=1#f", "https", "example.com", {"example.com"}, {""}, 443, "/?x=1#f", nullptr},
        {"https://[::1]:8443?x", "https", "[::1]:8443", {"::1"}, {""}, 8443, "/?x", nullptr},
        // A host in brackets must be closed, and only a port or the path may follow it.
        {"https://[::1:8443/ok", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"https://[::1/token", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"https://[::1]?x", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"http://example.com:0/", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"http://example.com:8x/", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"https://example.com:443abc/", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"http://example.com:65535/", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"http://example.com:x8/", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        // User information is not understood, however little of it there is.
        {"https://@localhost:8443/ok", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"https://user@localhost/ok", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"https://u:p@localhost:8443/ok", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"https://localhost@other.test/", nullptr, "", {}, {}, 0, "", "Failed to parse absolute URI"},
        {"https://example.com/a@b?c=@d",
         "https",
         "example.com",
         {"example.com"},
         {""},
         443,
         "/a@b?c=@d",
         nullptr},
        {"http://:8080/", nullptr, "", {}, {}, 0, "", "Missing hostname"},
        {"https:///path", nullptr, "", {}, {}, 0, "", "Missing hostname"},
        {"https://?x", nullptr, "", {}, {}, 0, "", "Missing hostname"},
        {"https://#top", nullptr, "", {}, {}, 0, "", "Missing hostname"},
        {"https://[]:8443/", nullptr, "", {}, {}, 0, "", "Missing hostname"},
        {"/only/a/path", nullptr, "", {}, {}, 0, "", "Missing hostname"},
        {"ftp://example.com/file", nullptr, "", {}, {}, 0, "", "Unknown protocol"},
    };
    for (const Case& c : cases) {
        // All cases run inside one test, so each failure is tagged with the address it came from.
        SCOPED_TRACE(c.text);
        std::string taskName;
        const RecordingUriParseListener::Outcome outcome = parseAndReport(c.text, &taskName);
        // Failure rows check only that the error task ran and that the code and the whole text
        // match; every failure carries eBadFormat.
        if (c.scheme == nullptr) {
            EXPECT_EQ(taskName, "UriParseErrorTask");
            EXPECT_FALSE(outcome.parsed);
            EXPECT_EQ(outcome.code, QDError::eBadFormat);
            EXPECT_EQ(outcome.text, c.error);
            continue;
        }
        EXPECT_EQ(taskName, "UriParseSuccessTask");
        ASSERT_TRUE(outcome.parsed);
        EXPECT_EQ(outcome.scheme, c.scheme);
        EXPECT_EQ(outcome.hostPort, c.hostPort);
        EXPECT_EQ(textsOfList(outcome.servers.names), c.names);
        EXPECT_EQ(textsOfList(outcome.servers.ips), c.ips);
        // Every success has a third list with one empty entry, matching the empty third argument
        // that parseAbsoluteUri passes to add.
        EXPECT_EQ(textsOfList(outcome.servers.isps), std::vector<std::string>{""});
        // ports holds exactly the one port, whether it was written or is the default.
        EXPECT_EQ(outcome.servers.ports, io::ffo::TPortList{c.port});
        EXPECT_EQ(outcome.resource, c.resource);
    }
}

// A success and a failure both take this path: once parse returns, the test drops the only strong
// pointer. The captured task then finds the parser expired, returns eNoError and calls no
// listener.
TEST(HttpUriParser, AReportWhoseParserIsGoneTellsNobody) {
    NotifyCapturingScheduler scheduler;
    const auto listener = std::make_shared<RecordingUriParseListener>();
    for (const char* text : {"https://example.com/", "ftp://example.com/"}) {
        SCOPED_TRACE(text);
        auto parser = std::make_shared<HttpUriParser>(QDString(text), listener);
        parser->parse(&scheduler);
        parser.reset();
        EXPECT_EQ(scheduler.runNotifyTasks().getCode(), QDError::eNoError);
    }
    EXPECT_TRUE(listener->outcomes().empty());
}

}  // namespace
}  // namespace comm::http
