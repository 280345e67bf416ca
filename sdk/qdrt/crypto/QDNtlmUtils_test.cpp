/*
 * Checks the NTLM helpers against fixed expectations. It covers the exact UTF-16LE bytes of sample
 * texts and the secure flag carried over to the output. It also covers UTF-16LE decoding with its
 * surrogate cases, the refusal of an odd byte count, the bounds of the file time and byte shifts.
 * The code 2000 stands for success throughout.
 */
#include "qdrt/crypto/QDNtlmUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/crypto/testing/NtlmTestSupport.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/time/QDTime.h"

namespace kelcrypto {
namespace {

using testing::hexOf;

TEST(QDNtlmUtils, ToUtf16LeWritesExactlyTheUnits) {
    struct Case {
        const char* utf8;
        const char* utf16Le;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"User", "5500730065007200"},
        {"J\xc3\xbcrgen", "4a00fc007200670065006e00"},
        {"\xe2\x82\xac", "ac20"},          // U+20AC: one unit
        {"\xf0\x9d\x84\x9e", "34d81edd"},  // U+1D11E: a surrogate pair
        {"a\xff"
         "b",
         "6100fdff6200"},  // malformed byte: U+FFFD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // The block starts with 40 bytes of 0x5a, so matching the expected hex also shows that the
        // block is resized to just the units written.
        QDMemBlock output = testing::repeatedBytes(0x5a, 40);
        ASSERT_EQ(QDNtlmUtils::toUtf16Le(c.utf8, output).getCode(), 2000u);
        EXPECT_EQ(hexOf(output), c.utf16Le);
    }
}

TEST(QDNtlmUtils, ToUtf16LeOfASecureTextIsSecure) {
    QDString password("Password");
    password.setSecure(true);
    QDMemBlock output;
    ASSERT_EQ(QDNtlmUtils::toUtf16Le(password, output).getCode(), 2000u);
    EXPECT_TRUE(output.isSecure());
}

TEST(QDNtlmUtils, FromUtf16LeDecodesEachCharacter) {
    struct Case {
        const char* name;
        std::u16string units;
        const char* utf8;
    };
    const std::vector<Case> cases = {
        {"empty", u"", ""},
        {"ASCII", u"Server", "Server"},
        {"Latin-1 and BMP", u"J\u00fcrgen\u20ac", "J\xc3\xbcrgen\xe2\x82\xac"},
        {"surrogate pair", u"\U0001D11E", "\xf0\x9d\x84\x9e"},
        {"lone high surrogate", std::u16string(1, 0xD834) + u"x", "\xef\xbf\xbdx"},
        {"lone low surrogate", std::u16string(1, 0xDD1E), "\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The units are built from explicit little-endian bytes and copied raw, so the buffer
        // holds message byte order on any host.
        const std::vector<uint8_t> bytes = testing::utf16Le(c.units);
        std::vector<uint16_t> units(c.units.size());
        // Skipped for the empty case, where there is nothing to copy.
        if (!bytes.empty()) {
            std::memcpy(units.data(), bytes.data(), bytes.size());
        }
        // The text starts non-empty to show that its old content is replaced, not appended to.
        QDString text("previous");
        ASSERT_EQ(QDNtlmUtils::fromUtf16Le(units.data(), static_cast<uint32_t>(bytes.size()), text).getCode(),
                  2000u);
        EXPECT_STREQ(text.c_str(), c.utf8);
    }
}

TEST(QDNtlmUtils, FromUtf16LeRefusesAnOddByteCount) {
    const uint16_t units[2] = {0x41, 0x42};
    QDString text("previous");
    // The failure must carry code 2005, the checked expression and the source file name.
    EXPECT_TRUE(testing::isCheckFailure(QDNtlmUtils::fromUtf16Le(units, 3, text), 2005, "cbInput % 2 == 0",
                                        "qdntlmutils.cpp"));
}

TEST(QDNtlmUtils, FileTimeCountsFrom1601) {
    // The clock is read on both sides because a second may tick during the call; the file time
    // must lie between the two readings converted the same way.
    const uint64_t before = QDTime::getTimeSeconds();
    uint64_t fileTime = 0;
    QDNtlmUtils::getFileTime(fileTime);
    const uint64_t after = QDTime::getTimeSeconds();
    // Whole seconds times 10,000,000 leave no remainder.
    EXPECT_EQ(fileTime % 10000000, 0u);
    EXPECT_GE(fileTime, before * 10000000 + 116444736000000000ull);
    EXPECT_LE(fileTime, after * 10000000 + 116444736000000000ull);
}

TEST(QDNtlmUtils, ShiftRightMovesBitsAcrossBytes) {
    struct Case {
        const char* bytes;
        uint32_t bits;
        const char* shifted;
    };
    // Shifts of 0 bits, whole bytes, a byte plus a bit and the full width (giving all zeros) cover
    // each branch of shiftRight, and the last case carries bits across eight bytes.
    const std::vector<Case> cases = {
        {"8001ff", 1, "4000ff"}, {"8001ff", 0, "8001ff"},  {"8001ff", 8, "008001"},
        {"8001ff", 9, "004000"}, {"8001ff", 24, "000000"}, {"ffffffffffffffff", 3, "1fffffffffffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes) + " >> " + std::to_string(c.bits));
        QDMemBlock block = testing::blockFromHex(c.bytes);
        QDNtlmUtils::shiftRight(block.getData(), block.getSize(), c.bits);
        EXPECT_EQ(hexOf(block), c.shifted);
    }
}

}  // namespace
}  // namespace kelcrypto
