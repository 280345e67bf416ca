/*
 * Checks qdCrc32 against known values, including 0 for empty input; strlen keeps each terminator
 * out of the data.
 */
#include "qdrt/codec/QDCrc32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(QDCrc32, KnownValues) {
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.crc, qdCrc32(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)));
    }
}
