#include "platform/desktop/RtfWriter.h"

#include <gtest/gtest.h>

namespace platform::desktop {
namespace {

const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0\\fs24 ";

TEST(RtfWriterTest, WritesGoldenDocuments) {
    const struct {
        const char* name;
        std::string text;
        std::string body;
    } cases[] = {
        {"empty", "", ""},
        {"plain", "Join the meeting", "Join the meeting"},
        {"braces and backslash", "{a}\\b", "\\{a\\}\\\\b"},
        {"e acute", "caf\xC3\xA9", "caf\\u233?"},
        {"euro",
         "\xE2\x82\xAC"
         "5",
         "\\u8364?5"},
        {"above 0x7fff is negative", "\xEF\xBC\xA1", "\\u-223?"},
        {"emoji as surrogates", "\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},
        {"line breaks", "a\r\nb\nc\rd", "a\\par b\\par c\\par d"},
        {"blank lines", "a\n\n b", "a\\par \\par  b"},
        {"tab and control", "a\tb\x01", "a\\tab b\\'01"},
        {"broken utf-8",
         "a\xC3"
         "b\xED\xA0\x80",
         "a\\u-3?b\\u-3?\\u-3?\\u-3?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kHead + c.body + "}", RtfWriter::document(c.text));
    }
}

}  // namespace
}  // namespace platform::desktop
