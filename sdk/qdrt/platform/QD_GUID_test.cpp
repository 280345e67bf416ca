/*
 * Checks the GUID text of fixed numbers, then for 32 random GUIDs checks the version and variant
 * bits, that the text shows the numeric fields byte-reversed, that swapping gives the text of the
 * bytes in order and swapping twice restores them, and that no two texts repeat.
 */
#include "qdrt/platform/QD_GUID.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// The canonical text of sixteen bytes in RFC 4122 order.
std::string canonicalText(const uint8_t* b) {
    // 40 bytes hold the 36 characters and the terminator.
    char text[40];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

TEST(QD_GUID, TextOfTheNumbers) {
    const QD_GUID guid{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
    QDString text;
    ASSERT_EQ(QD_GUID::toString(guid, text).getCode(), QDError::eNoError);
    EXPECT_STREQ(text.c_str(), "12345678-9ABC-DEF0-0102-030405060708");
}

TEST(QD_GUID, CreatedBytesAreRfcOrderWithVersionFour) {
    std::set<std::string> seen;
    for (int round = 0; round < 32; ++round) {
        QD_GUID guid{};
        ASSERT_EQ(QD_GUID::create(guid).getCode(), QDError::eNoError);
        uint8_t bytes[16];
        std::memcpy(bytes, &guid, sizeof(bytes));
        // High nibble 4 of byte 6 marks version 4; top bits 10 of byte 8 mark the RFC 4122
        // variant.
        EXPECT_EQ(bytes[6] & 0xF0, 0x40);
        EXPECT_EQ(bytes[8] & 0xC0, 0x80);

        // The text shows bytes 3 2 1 0, 5 4, 7 6, then 8 to 15 in order.
        const uint8_t shown[16] = {bytes[3],  bytes[2],  bytes[1],  bytes[0], bytes[5],  bytes[4],
                                   bytes[7],  bytes[6],  bytes[8],  bytes[9], bytes[10], bytes[11],
                                   bytes[12], bytes[13], bytes[14], bytes[15]};
        QDString text;
        ASSERT_EQ(QD_GUID::toString(guid, text).getCode(), QDError::eNoError);
        EXPECT_EQ(std::string(text.c_str()), canonicalText(shown));

        QD_GUID swapped{};
        QD_GUID::swapByteOrder(guid, swapped);
        ASSERT_EQ(QD_GUID::toString(swapped, text).getCode(), QDError::eNoError);
        EXPECT_EQ(std::string(text.c_str()), canonicalText(bytes));
        // Swapped in place, which works because swapByteOrder copies its input before writing.
        QD_GUID::swapByteOrder(swapped, swapped);
        EXPECT_EQ(std::memcmp(&swapped, &guid, sizeof(guid)), 0);
        seen.insert(text.c_str());
    }
    // 32 distinct texts show that each call gives new bytes.
    EXPECT_EQ(seen.size(), 32u);
}

}  // namespace
