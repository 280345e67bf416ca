/*
 * Checks that random UUIDs carry the fixed version and variant bits while their other bits vary,
 * and that the text has the expected layout.
 */
#include "platform/random/RandomUuid.h"

#include <gtest/gtest.h>

#include <set>

namespace platform::random {
namespace {

TEST(RandomUuid, CarriesVersionFourAndTheRfcVariant) {
    std::set<Uuid> seen;
    // The bits around the fixed ones must vary too, or they were never random.
    uint8_t variedVersionByte = 0;
    uint8_t variedVariantByte = 0;
    Uuid first{};
    ASSERT_EQ(makeRandomUuid(first), 0);
    for (int round = 0; round < 64; ++round) {
        Uuid uuid{};
        ASSERT_EQ(makeRandomUuid(uuid), 0);
        EXPECT_EQ(uuid[6] & 0xF0, 0x40);
        EXPECT_EQ(uuid[8] & 0xC0, 0x80);
        // XOR with the first UUID marks each bit that ever differed. After 64 rounds every random
        // bit of bytes 6 and 8 should have flipped at least once (each one misses with odds of 2
        // to the -64), while the fixed bits never do.
        variedVersionByte |= static_cast<uint8_t>(uuid[6] ^ first[6]);
        variedVariantByte |= static_cast<uint8_t>(uuid[8] ^ first[8]);
        seen.insert(uuid);
    }
    // The set keeps distinct values only, so any repeat among the 64 would shrink it.
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(variedVersionByte, 0x0F);
    EXPECT_EQ(variedVariantByte, 0x3F);
}

TEST(RandomUuid, TextIsUpperCaseHexInFiveHyphenatedGroups) {
    const Uuid uuid = {0xE6, 0x21, 0xE1, 0xF8, 0xC3, 0x6C, 0x49, 0x5A,
                       0x93, 0xFC, 0x0C, 0x24, 0x7A, 0x3E, 0x6E, 0x5F};
    EXPECT_EQ(uuidText(uuid), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(uuidText(Uuid{}), "00000000-0000-0000-0000-000000000000");
    const std::optional<std::string> made = makeRandomUuidText();
    ASSERT_TRUE(made.has_value());
    ASSERT_EQ(made->size(), 36u);
    // Index 14 is the first digit of the third group, which is byte 6's high nibble, the version.
    EXPECT_EQ((*made)[14], '4');
    // Two successive texts are expected to differ.
    EXPECT_NE(made, makeRandomUuidText());
}

}  // namespace
}  // namespace platform::random
