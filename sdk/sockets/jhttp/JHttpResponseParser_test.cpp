#include "sockets/jhttp/JHttpResponseParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

TEST(JHttpResponseParser, ReadsStatusLines) {
    const struct {
        const char* line;
        uint32_t status;
        const char* version;
        const char* reason;
    } cases[] = {
        {"HTTP/1.1 200 OK", 200, "HTTP/1.1", "OK"},
        {"HTTP/1.1 200", 200, "HTTP/1.1", ""},
        {"HTTP/1.1 200 ", 200, "HTTP/1.1", ""},
        {"HTTP/1.1 404  Not Found", 404, "HTTP/1.1", " Not Found"},
        {"  HTTP/1.0   503 Service Unavailable", 503, "HTTP/1.0", "Service Unavailable"},
        {"HTTP/1.1 200abc OK", 200, "HTTP/1.1", "OK"},
        {"ICY 101\tUpgrade", 101, "ICY", ""},
        {"HTTP/1.1 200\tOK", 200, "HTTP/1.1", ""},
        {"X 007 trailing blanks  ", 7, "X", "trailing blanks  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        ASSERT_TRUE(parser.parseStatusLine(c.line));
        EXPECT_EQ(c.status, response.getStatusCode());
        EXPECT_STREQ(c.version, response.getVersion().c_str());
        EXPECT_STREQ(c.reason, response.getReasonPhrase().c_str());
    }
}

TEST(JHttpResponseParser, RefusesStatusLinesWithoutVersionOrNumber) {
    for (const char* line :
         {"", "   ", "HTTP/1.1", "HTTP/1.1 ", "HTTP/1.1 abc OK", "HTTP/1.1 -x", "HTTP/1.1 +"}) {
        SCOPED_TRACE(std::string("'") + line + "'");
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        EXPECT_FALSE(parser.parseStatusLine(line));
        EXPECT_EQ(0u, response.getStatusCode());
        EXPECT_STREQ("", response.getVersion().c_str());
    }
}

TEST(JHttpResponseParser, ReadsHeaderLinesUpToTheEmptyLine) {
    const struct {
        const char* name;
        std::vector<const char*> lines;
        std::vector<std::string> fields;
    } cases[] = {
        {"plain",
         {"Content-Type: text/plain", "Content-Length: 5"},
         {"Content-Type: text/plain", "Content-Length: 5"}},
        {"folded", {"X: a", " more", "\tand more", "Y: b"}, {"X: a\r\n more\r\n\tand more", "Y: b"}},
        {"no colon", {"X-Flag"}, {"X-Flag: "}},
        {"blank before the colon", {"Name : v"}, {"Name : v"}},
        {"value trimmed in front only", {"A:  \t x y \t"}, {"A: x y \t"}},
        {"empty value", {"A:", "B:   "}, {"A: ", "B: "}},
        {"leading colons", {"::A: b"}, {"A: b"}},
        {"colon in the value", {"Host: example.com:8080"}, {"Host: example.com:8080"}},
        {"duplicates kept in order", {"Set-Cookie: a", "Set-Cookie: b"}, {"Set-Cookie: a", "Set-Cookie: b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        for (const char* line : c.lines) {
            ASSERT_EQ(QDError::eNoError, parser.parseHeaderLine(line).getCode()) << line;
        }
        EXPECT_EQ(QDError::eEnd, parser.parseHeaderLine("").getCode());
        EXPECT_EQ(c.fields, headerTexts(response.getHeaders()));
    }
}

TEST(JHttpResponseParser, RefusesFoldsWithoutFieldAndLinesOfColons) {
    const struct {
        const char* name;
        std::vector<const char*> lines;
        std::vector<std::string> fieldsKept;
    } cases[] = {
        {"fold first", {" more"}, {}},
        {"tab fold first", {"\tmore"}, {}},
        {"colons only", {"A: 1", "::"}, {"A: 1"}},
        {"single colon", {":"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        QDResult result;
        for (const char* line : c.lines) {
            result = parser.parseHeaderLine(line);
        }
        EXPECT_EQ(QDError::eBadFormat, result.getCode());
        EXPECT_EQ(c.fieldsKept, headerTexts(response.getHeaders()));
    }
}

TEST(JHttpResponseParser, FoldsManyShortLinesIntoOneValue) {
    JHttpResponse response;
    JHttpResponseParser parser(&response);
    ASSERT_EQ(QDError::eNoError, parser.parseHeaderLine("X: a").getCode());
    std::string expected = "a";
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(QDError::eNoError, parser.parseHeaderLine(" b").getCode());
        expected += "\r\n b";
    }
    ASSERT_EQ(QDError::eEnd, parser.parseHeaderLine("").getCode());
    ASSERT_EQ(1u, response.getHeaders().size());
    EXPECT_EQ(expected, response.getHeaders().front().value.c_str());
}

}  // namespace
}  // namespace sockets::jhttp
