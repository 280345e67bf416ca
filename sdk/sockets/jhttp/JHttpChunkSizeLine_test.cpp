/*
 * Checks JHttpChunkSizeLine with tables of cases. One table holds size lines that parse to a
 * value, another holds lines refused with eBadProtocol and a given message prefix, and a third
 * holds size lines formatted with and without the CR LF that closes the chunk before. Each case
 * runs under SCOPED_TRACE, so a failure names its input.
 */
#include "sockets/jhttp/JHttpChunkSizeLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace sockets::jhttp {
namespace {

using ::testing::StartsWith;

TEST(JHttpChunkSizeLine, ReadsSizes) {
    // "000" still parses because the leading-zero skip always keeps the last digit.
    // "00000000ffffffff" has 16 digits but only 8 significant ones, so it fits 32 bits.
    const struct {
        const char* line;
        uint32_t size;
    } cases[] = {
        {"1a;name=value", 26},
        {"1A", 26},
        {"0", 0},
        {"000", 0},
        {"5 ; ext", 5},
        {"5;", 5},
        {"5\t;a=\"b c\"", 5},
        {"5  \t", 5},
        {"ffffffff", 0xFFFFFFFF},
        {"00000000ffffffff", 0xFFFFFFFF},
        {"7fffffff", 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The 12345 start shows whether parse wrote the size at all.
        uint32_t size = 12345;
        ASSERT_EQ(QDError::eNoError, JHttpChunkSizeLine::parse(c.line, std::strlen(c.line), size).getCode());
        EXPECT_EQ(c.size, size);
    }
}

TEST(JHttpChunkSizeLine, RefusesMissingMalformedAndOversizedSizes) {
    // The lines are std::string with explicit lengths, so embedded NULs reach parse. "\r" counts
    // as a missing size because CR is no hexadecimal digit.
    const struct {
        std::string line;
        const char* text;
    } cases[] = {
        {"", "Chunk size missing at "},
        {std::string("\0", 1), "Chunk size missing at "},
        {std::string("5\0", 2), "Chunk size line malformed at "},
        {std::string("5 \0", 3), "Chunk size line malformed at "},
        {std::string("5\0;", 3), "Chunk size line malformed at "},
        {std::string("5;ext\0junk", 10), "Chunk size line malformed at "},
        {std::string("5;\0", 3), "Chunk size line malformed at "},
        {" 5", "Chunk size missing at "},
        {";ext", "Chunk size missing at "},
        {"\r", "Chunk size missing at "},
        {"2 erfrferferf", "Chunk size line malformed at "},
        {"0 rrrr", "Chunk size line malformed at "},
        {"5\r", "Chunk size line malformed at "},
        {"5 \r", "Chunk size line malformed at "},
        {"0x10", "Chunk size line malformed at "},
        {"10g", "Chunk size line malformed at "},
        {"5,6", "Chunk size line malformed at "},
        {"100000000", "Chunk size too large at "},
        {"fffffffff", "Chunk size too large at "},
        {"1ffffffffffffffff", "Chunk size too large at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        uint32_t size = 12345;
        // The string's own size is passed rather than strlen, so bytes after a NUL are still seen.
        const QDResult result = JHttpChunkSizeLine::parse(c.line.c_str(), c.line.size(), size);
        EXPECT_EQ(QDError::eBadProtocol, result.getCode());
        EXPECT_THAT(result.getText(), StartsWith(c.text));
        // A refused line leaves the output untouched.
        EXPECT_EQ(12345u, size);
    }
}

TEST(JHttpChunkSizeLine, ReadsOnlyTheGivenLength) {
    uint32_t size = 0;
    // Only "12" of "1234" is read, giving 0x12.
    ASSERT_EQ(QDError::eNoError, JHttpChunkSizeLine::parse("1234", 2, size).getCode());
    EXPECT_EQ(0x12u, size);
}

TEST(JHttpChunkSizeLine, FormatsSizeLines) {
    const struct {
        uint64_t length;
        bool closePrevious;
        const char* line;
    } cases[] = {
        {5, false, "5\r\n"},
        {26, true, "\r\n1a\r\n"},
        {4080, false, "ff0\r\n"},
        {0xFFFFFFFFFFFFFFFF, true, "\r\nffffffffffffffff\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The largest case, CR LF plus 16 digits plus CR LF plus the terminator, fills exactly
        // these 21 bytes.
        char out[JHttpChunkSizeLine::kMaxFormattedSize];
        EXPECT_EQ(std::strlen(c.line), JHttpChunkSizeLine::format(c.length, c.closePrevious, out));
        EXPECT_STREQ(c.line, out);
    }
}

}  // namespace
}  // namespace sockets::jhttp
