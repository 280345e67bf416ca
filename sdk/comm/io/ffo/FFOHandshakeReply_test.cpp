#include "comm/io/ffo/FFOHandshakeReply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace comm::io::ffo {
namespace {

// The first line of a result's text, without its location.
std::string firstLine(const QDResult& result) {
    const std::string text = result.getText();
    return text.substr(0, std::min(text.find(" at "), text.find('\n')));
}

TEST(FFOHandshakeReplyTest, ReadsTheAnswerLine) {
    struct Case {
        std::string line;
        uint32_t code;
        const char* text;
        int32_t cookie;
        int32_t wait;
    };
    const Case cases[] = {
        {"JEDI response=0 HTTP/1.0", 2000, "", 0, 0},
        {"JEDI\tresponse=0&cookie=17  HTTP/1.0", 2000, "", 17, 0},
        {"  JEDI response=0&&&cookie=5 HTTP/1.0 and more", 2000, "", 5, 0},
        {"JEDI response=0", 2025, "Malformed JEDI response", 0, 0},
        {"jedi response=0 HTTP/1.0", 2025, "Malformed JEDI response", 0, 0},
        {"JEDI response=0 HTTP/1.1", 2025, "Malformed JEDI response", 0, 0},
        {"JEDI cookie=9 HTTP/1.0", 2025, "Malformed JEDI response", 0, 0},
        {"JEDI response= HTTP/1.0", 2025, "Malformed JEDI response", 0, 0},
        {"", 2025, "Malformed JEDI response", 0, 0},
        {"JEDI response=1&wait=-1 HTTP/1.0", 2014, "JEDI handshake rejected", 0, -1},
        {"JEDI response=1&wait=30 HTTP/1.0", 2012, "Server busy", 0, 30},
        {"JEDI response=1 HTTP/1.0", 2012, "Server busy", 0, 0},
        {"JEDI response=2 HTTP/1.0", 2025, "Unrecognized JEDI response", 0, 0},
        {"JEDI response=0&response=1&wait=3 HTTP/1.0", 2012, "Server busy", 0, 3},
        // The wait is read only from a refusing answer; a cookie counts in any answer that parses.
        {"JEDI response=0&wait=-1&cookie=-4 HTTP/1.0", 2000, "", -4, 0},
        {"JEDI response=1&wait=7&cookie=3 HTTP/1.0", 2012, "Server busy", 3, 7},
        // Numbers read as strtol reads them: leading blanks, a sign, digits up to the first other
        // character; none gives 0.
        {"JEDI response=1&wait=12abc&cookie=x HTTP/1.0", 2012, "Server busy", 0, 12},
        {"JEDI cookie=1&response=1&wait=+8&cookie=-2 HTTP/1.0", 2012, "Server busy", -2, 8},
        // Numbers beyond 32 bits saturate, so a huge wait is no rejection.
        {"JEDI response=1&wait=99999999999999999999 HTTP/1.0", 2012, "Server busy", 0, INT32_MAX},
        {"JEDI response=1&wait=-99999999999999999999 HTTP/1.0", 2014, "JEDI handshake rejected", 0,
         INT32_MIN},
        {"JEDI response=0&cookie=4294967296 HTTP/1.0", 2000, "", INT32_MAX, 0},
        // Keys and values as they stand: no decoding, a key without "=" has an empty value.
        {"JEDI response%3D0 HTTP/1.0", 2025, "Malformed JEDI response", 0, 0},
        {"JEDI response&response=0 HTTP/1.0", 2000, "", 0, 0},
        {"JEDI response=0&response HTTP/1.0", 2025, "Malformed JEDI response", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const FFOHandshakeReply reply = FFOHandshakeReply::parse(c.line.data(), c.line.size());
        EXPECT_EQ(reply.result.getCode(), c.code);
        EXPECT_EQ(firstLine(reply.result), c.text);
        EXPECT_EQ(reply.cookie, c.cookie);
        EXPECT_EQ(reply.wait, c.wait);
    }
}

// The line reader's copy ends at a NUL as a C string does, so nothing behind one is read.
TEST(FFOHandshakeReplyTest, ANulEndsTheLine) {
    const std::string line("JEDI response=0\0 HTTP/1.0", 25);
    EXPECT_EQ(FFOHandshakeReply::parse(line.data(), line.size()).result.getCode(), 2025u);
}

}  // namespace
}  // namespace comm::io::ffo
