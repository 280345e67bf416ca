#include "sockets/jhttp/JHttpResponseParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

using ::testing::StartsWith;
using namespace std::string_literals;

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
        {"HTTP/1.0 503 Service Unavailable", 503, "HTTP/1.0", "Service Unavailable"},
        {"HTTP/2.0 200 OK", 200, "HTTP/2.0", "OK"},
        {"HTTP/1.1 099 trailing blanks  ", 99, "HTTP/1.1", "trailing blanks  "},
        {"HTTP/1.1 200 OK\tand more", 200, "HTTP/1.1", "OK\tand more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        ASSERT_EQ(QDError::eNoError, parser.parseStatusLine(c.line, std::strlen(c.line)).getCode());
        EXPECT_EQ(c.status, response.getStatusCode());
        EXPECT_STREQ(c.version, response.getVersion().c_str());
        EXPECT_STREQ(c.reason, response.getReasonPhrase().c_str());
    }
}

TEST(JHttpResponseParser, RefusesStatusLinesThatAreNotHttps) {
    const char* const version = "HTTP version malformed in the status line at ";
    const char* const status = "HTTP status code malformed in the status line at ";
    const char* const carriageReturn = "Carriage return or NUL byte inside the HTTP status line at ";
    const struct {
        std::string line;
        const char* text;
    } cases[] = {
        {"", version},
        {"   ", version},
        {"  HTTP/1.0 503 Service Unavailable", version},
        {"http/1.1 200 OK", version},
        {"ICY 200 OK", version},
        {"HTTP/11 200 OK", version},
        {"HTTP/1.10 200 OK", version},
        {"HTTP/1 200 OK", version},
        {"HTTP/1.x 200 OK", version},
        {"HTTP/1.1", status},
        {"HTTP/1.1 ", status},
        {"HTTP/1.1 abc OK", status},
        {"HTTP/1.1 -x", status},
        {"HTTP/1.1 +20 OK", status},
        {"HTTP/1.1 20 OK", status},
        {"HTTP/1.1 2000 OK", status},
        {"HTTP/1.1 200abc OK", status},
        {"HTTP/1.1  200 OK", status},
        {"HTTP/1.1\t200 OK", version},
        {"HTTP/1.1 200\tOK", status},
        {"HTTP/1.1 200 OK\rContent-Length: 4", carriageReturn},
        {"HTTP/1.1 200 OK\r", carriageReturn},
        {"HTTP/1.1\r200 OK", carriageReturn},
        {"HTTP/1.1 200 OK\0Content-Length: 4"s, carriageReturn},
        {"HTTP/1.1 200\0 OK"s, carriageReturn},
        {"\0HTTP/1.1 200 OK"s, carriageReturn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.line + "'");
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        const QDResult result = parser.parseStatusLine(c.line.c_str(), c.line.size());
        EXPECT_EQ(QDNetworkError::eHTTPError, result.getCode());
        EXPECT_THAT(result.getText(), StartsWith(c.text));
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
        {"folded", {"X: a", " more", "\tand more", "Y: b"}, {"X: a more and more", "Y: b"}},
        {"fold with white space on both sides", {"X: a \t", " \t b  "}, {"X: a b  "}},
        {"fold onto an empty value", {"X:", "  b"}, {"X: b"}},
        {"fold of white space only", {"X: a ", " \t"}, {"X: a"}},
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
            ASSERT_EQ(QDError::eNoError, parser.parseHeaderLine(line, std::strlen(line)).getCode()) << line;
        }
        EXPECT_EQ(QDError::eEnd, parser.parseHeaderLine("", 0).getCode());
        EXPECT_EQ(c.fields, headerTexts(response.getHeaders()));
    }
}

TEST(JHttpResponseParser, RefusesHeaderLinesAPeerMayReadAnotherWay) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> fieldsKept;
        const char* text;
    } cases[] = {
        {"fold first", {" more"}, {}, "Continuation line without a header field at "},
        {"tab fold first", {"\tmore"}, {}, "Continuation line without a header field at "},
        {"colons only", {"A: 1", "::"}, {"A: 1"}, "Header line without a name at "},
        {"single colon", {":"}, {}, "Header line without a name at "},
        {"no colon", {"A: 1", "X-Flag"}, {"A: 1"}, "Header line without a colon at "},
        {"blank before the colon", {"Name : v"}, {}, "White space in the name of a header line at "},
        {"tab before the colon", {"Name\t: v"}, {}, "White space in the name of a header line at "},
        {"blank inside the name", {"Foo Bar: v"}, {}, "White space in the name of a header line at "},
        {"bare CR in a value",
         {"Foo: 1\rBar: 2"},
         {},
         "Carriage return or NUL byte inside a header line at "},
        {"bare CR in a name", {"Fo\ro: 1"}, {}, "Carriage return or NUL byte inside a header line at "},
        {"bare CR at the start",
         {"A: 1", "\rBar: 2"},
         {},
         "Carriage return or NUL byte inside a header line at "},
        {"bare CR in a fold", {"A: 1", " x\ry"}, {}, "Carriage return or NUL byte inside a header line at "},
        {"NUL in a value", {"Foo: 1\0Bar: 2"s}, {}, "Carriage return or NUL byte inside a header line at "},
        {"NUL in a name", {"Fo\0o: 1"s}, {}, "Carriage return or NUL byte inside a header line at "},
        {"NUL alone", {"A: 1", "\0"s}, {}, "Carriage return or NUL byte inside a header line at "},
        {"NUL in a fold", {"A: 1", " x\0y"s}, {}, "Carriage return or NUL byte inside a header line at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        QDResult result;
        for (const std::string& line : c.lines) {
            result = parser.parseHeaderLine(line.c_str(), line.size());
        }
        EXPECT_EQ(QDError::eBadFormat, result.getCode());
        EXPECT_THAT(result.getText(), StartsWith(c.text));
        EXPECT_EQ(c.fieldsKept, headerTexts(response.getHeaders()));
    }
}

// A line handed over where it lies, in a buffer with more bytes behind it: the parser must read
// none of them. Each line is given as "text|more", and the bytes after '|' would change the outcome
// if read.
TEST(JHttpResponseParser, ReadsNothingBeyondTheLengthOfALine) {
    const auto split = [](const std::string& given) {
        const size_t bar = given.find('|');
        return std::make_pair(given.substr(0, bar) + given.substr(bar + 1), bar);
    };
    const struct {
        std::string line;
        uint32_t code;
        uint32_t status;
        const char* reason;
    } statusLines[] = {
        {"HTTP/1.1 200|0 OK", 2000, 200, ""},
        {"HTTP/1.1 200 OK|\r", 2000, 200, "OK"},
        {"HTTP/1.1| 200 OK", QDNetworkError::eHTTPError, 0, ""},
        {"HTTP/1.|1 200 OK", QDNetworkError::eHTTPError, 0, ""},
        {"HTT|P/1.1 200 OK", QDNetworkError::eHTTPError, 0, ""},
    };
    for (const auto& c : statusLines) {
        SCOPED_TRACE(c.line);
        const auto [buffer, length] = split(c.line);
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        EXPECT_EQ(c.code, parser.parseStatusLine(buffer.c_str(), length).getCode());
        EXPECT_EQ(c.status, response.getStatusCode());
        EXPECT_STREQ(c.reason, response.getReasonPhrase().c_str());
    }
    const struct {
        const char* name;
        std::vector<std::string> lines;
        uint32_t code;  // of the last line
        std::vector<std::string> fields;
    } headerLines[] = {
        {"value", {"Content-Length: 5|0"}, 2000, {"Content-Length: 5"}},
        {"empty value", {"A:|  b"}, 2000, {"A: "}},
        {"CR after the line", {"A: 1|\r"}, 2000, {"A: 1"}},
        {"no colon", {"X-Flag|: v"}, QDError::eBadFormat, {}},
        {"colons only", {"::|A: b"}, QDError::eBadFormat, {}},
        {"fold", {"A: 1|x", " more|tail"}, 2000, {"A: 1 more"}},
        {"fold of white space only", {"A: 1|x", " |x"}, 2000, {"A: 1"}},
        {"empty line", {"A: 1|x", "|B: 2"}, QDError::eEnd, {"A: 1"}},
    };
    for (const auto& c : headerLines) {
        SCOPED_TRACE(c.name);
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        QDResult result;
        for (const std::string& line : c.lines) {
            const auto [buffer, length] = split(line);
            result = parser.parseHeaderLine(buffer.c_str(), length);
        }
        EXPECT_EQ(c.code, result.getCode());
        EXPECT_EQ(c.fields, headerTexts(response.getHeaders()));
    }
}

// Names are scanned several bytes at a time: wherever a byte or the colon lies, the verdict is the
// one a look at each byte gives. Bytes below ' ' other than white space belong to the name.
TEST(JHttpResponseParser, JudgesEveryByteOfANameWhereverItLies) {
    const struct {
        char byte;
        bool whiteSpace;
    } bytes[] = {{' ', true},     {'\t', true}, {'\v', true}, {'\f', true},    {'\x01', false},
                 {'\x1f', false}, {'!', false}, {'~', false}, {'\x7f', false}, {'\xc3', false}};
    const auto parse = [](const std::string& line, std::vector<std::string>& fields) {
        JHttpResponse response;
        JHttpResponseParser parser(&response);
        const QDResult result = parser.parseHeaderLine(line.c_str(), line.size());
        fields = headerTexts(response.getHeaders());
        return result;
    };
    std::vector<std::string> fields;
    for (size_t length = 1; length <= 17; ++length) {
        const std::string plain(length, 'n');
        for (const auto& [rest, value] :
             {std::make_pair(": v", "v"), std::make_pair(":v", "v"), std::make_pair(":", "")}) {
            ASSERT_EQ(QDError::eNoError, parse(plain + rest, fields).getCode()) << length << rest;
            EXPECT_EQ(std::vector<std::string>{plain + ": " + value}, fields);
        }
        const QDResult noColon = parse(plain, fields);
        EXPECT_EQ(QDError::eBadFormat, noColon.getCode()) << length;
        EXPECT_THAT(noColon.getText(), StartsWith("Header line without a colon at ")) << length;
        for (size_t at = 0; at < length; ++at) {
            for (const auto& b : bytes) {
                std::string name = plain;
                name[at] = b.byte;
                const QDResult result = parse(name + ": v", fields);
                if (b.whiteSpace && at > 0) {
                    EXPECT_EQ(QDError::eBadFormat, result.getCode())
                        << length << ' ' << at << ' ' << int(b.byte);
                    EXPECT_THAT(result.getText(), StartsWith("White space in the name of a header line at "));
                } else if (!b.whiteSpace) {
                    EXPECT_EQ(QDError::eNoError, result.getCode())
                        << length << ' ' << at << ' ' << int(b.byte);
                    EXPECT_EQ(std::vector<std::string>{name + ": v"}, fields);
                }
                // White space without a colon after it: no colon is the verdict.
                const QDResult unended = parse(name, fields);
                EXPECT_EQ(QDError::eBadFormat, unended.getCode());
                EXPECT_THAT(unended.getText(), StartsWith(b.whiteSpace && at == 0
                                                              ? "Continuation line without a header field at "
                                                              : "Header line without a colon at "));
            }
        }
    }
}

TEST(JHttpResponseParser, FoldsManyShortLinesIntoOneValue) {
    JHttpResponse response;
    JHttpResponseParser parser(&response);
    ASSERT_EQ(QDError::eNoError, parser.parseHeaderLine("X: a", 4).getCode());
    std::string expected = "a";
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(QDError::eNoError, parser.parseHeaderLine(" b", 2).getCode());
        expected += " b";
    }
    ASSERT_EQ(QDError::eEnd, parser.parseHeaderLine("", 0).getCode());
    ASSERT_EQ(1u, response.getHeaders().size());
    EXPECT_EQ(expected, response.getHeaders().front().value.c_str());
}

}  // namespace
}  // namespace sockets::jhttp
