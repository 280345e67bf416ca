#include "sockets/jinet/utility/JediRequestLine.h"

#include <gtest/gtest.h>

#include <string>

namespace sockets::jinet {
namespace {

// The map as "key=value&..." without coding, for comparing.
std::string pairs(const QDQueryString& params) {
    return params.encode(false).c_str();
}

TEST(JediRequestLine, ParsesWellFormedLinesAndRefusesTheRest) {
    const struct {
        const char* line;
        uint32_t code;
        const char* pairs;  // of a map that held "old=1" before
    } cases[] = {
        {"JEDI response=0 HTTP/1.0", 2000, "old=1&response=0"},
        {"  \tJEDI\tresponse=0 \t HTTP/1.0", 2000, "old=1&response=0"},
        {"JEDI response=0 HTTP/1.0 trailing words", 2000, "old=1&response=0"},
        {"JEDI response=0&wait=5&cookie=a%20b HTTP/1.0", 2000, "cookie=a b&old=1&response=0&wait=5"},
        {"JEDI old=2 HTTP/1.0", 2000, "old=2"},
        {"JEDI noequals HTTP/1.0", 2000, "old=1"},
        {"JEDI response=0 HTTP/1.0\r", 2025, "old=1"},
        {"JEDI response=0 HTTP/1.0\r\n", 2025, "old=1"},
        {"jedi response=0 HTTP/1.0", 2025, "old=1"},
        {"JEDI response=0 http/1.0", 2025, "old=1"},
        {"JEDI response=0 HTTP/1.1", 2025, "old=1"},
        {"JEDI response=0", 2025, "old=1"},
        {"JEDI response=0 ", 2025, "old=1"},
        {"JEDI", 2025, "old=1"},
        {"JEDI ", 2025, "old=1"},
        {" \t ", 2025, "old=1"},
        {"", 2025, "old=1"},
        {"HTTP/1.0 response=0 JEDI", 2025, "old=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (const bool oneByte : {false, true}) {
            QDQueryString params(QDString("old=1"), false);
            const QDResult result = oneByte ? parseJediRequestLine(params, c.line)
                                            : parseJediRequestLine(params, QDString(c.line));
            EXPECT_EQ(result.getCode(), c.code);
            if (c.code == 2025) {
                EXPECT_EQ(std::string(result.getText()).rfind("Malformed JEDI message at ", 0), 0u)
                    << result.getText();
            }
            EXPECT_EQ(pairs(params), c.pairs);
        }
    }
}

TEST(JediRequestLine, TheOneByteFormTakesEachByteAsOneCharacter) {
    QDQueryString params;
    ASSERT_EQ(parseJediRequestLine(params, "JEDI name=caf\xe9 HTTP/1.0").getCode(), 2000u);
    QDString value;
    ASSERT_TRUE(getJediParam(params, "name", value));
    EXPECT_STREQ(value.c_str(), "caf\xc3\xa9");
    EXPECT_EQ(parseJediRequestLine(params, static_cast<const char*>(nullptr)).getCode(), 2025u);
}

TEST(JediRequestLine, ComposesInKeyOrderWithOneBlankEachSide) {
    QDQueryString params;
    ASSERT_EQ(setJediParam(params, "request", "ffo").getCode(), 2000u);
    ASSERT_EQ(setJediParam(params, "jedi", "100").getCode(), 2000u);
    EXPECT_STREQ(composeJediRequestLine(params).c_str(), "JEDI jedi=100&request=ffo HTTP/1.0");

    ASSERT_EQ(setJediParam(params, "request", "ping").getCode(), 2000u);
    ASSERT_EQ(setJediParam(params, "note", "").getCode(), 2000u);
    ASSERT_EQ(setJediParam(params, "cookie", "a b&c").getCode(), 2000u);
    const QDString line = composeJediRequestLine(params);
    EXPECT_STREQ(line.c_str(), "JEDI cookie=a%20b%26c&jedi=100&request=ping HTTP/1.0");

    QDQueryString parsed;
    ASSERT_EQ(parseJediRequestLine(parsed, line).getCode(), 2000u);
    EXPECT_EQ(pairs(parsed), "cookie=a b&c&jedi=100&request=ping");
}

TEST(JediRequestLine, AParameterCountsOnlyWithAValue) {
    QDQueryString params;
    parseJediParams(params, QDString("response=1&wait=&cookie=x%3Dy"));
    QDString value("stale");
    EXPECT_TRUE(getJediParam(params, "response", value));
    EXPECT_STREQ(value.c_str(), "1");
    EXPECT_TRUE(getJediParam(params, "cookie", value));
    EXPECT_STREQ(value.c_str(), "x=y");
    EXPECT_FALSE(getJediParam(params, "wait", value));
    EXPECT_STREQ(value.c_str(), "");
    value = "stale";
    EXPECT_FALSE(getJediParam(params, "absent", value));
    EXPECT_STREQ(value.c_str(), "");
    EXPECT_FALSE(getJediParam(params, "Response", value));
}

}  // namespace
}  // namespace sockets::jinet
