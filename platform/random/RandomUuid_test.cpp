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
        variedVersionByte |= static_cast<uint8_t>(uuid[6] ^ first[6]);
        variedVariantByte |= static_cast<uint8_t>(uuid[8] ^ first[8]);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(variedVersionByte, 0x0F);
    EXPECT_EQ(variedVariantByte, 0x3F);
}

}  // namespace
}  // namespace platform::random
