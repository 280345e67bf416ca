/*
 * Pins down JSpecRank's arithmetic: the wrapping value, comparison by value only, the merge rules,
 * the signed reading in addToLevel and the copy that withBonus makes.
 */
#include "sockets/jinet/connect/JSpecRank.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sockets::jinet {
namespace {

TEST(JSpecRank, ValueIsLevelPlusCountAndOrdersRanks) {
    EXPECT_EQ(JSpecRank().getValue(), 0u);
    EXPECT_EQ(JSpecRank(200).getValue(), 201u);

    // 0xFFFFFFFF plus the count of 1 wraps to 0, the same value as a default rank.
    JSpecRank wrapped(0xFFFFFFFF);
    EXPECT_EQ(wrapped.getValue(), 0u);
    EXPECT_TRUE(wrapped == JSpecRank());
    EXPECT_TRUE(JSpecRank(180) < JSpecRank(200));
    EXPECT_TRUE(JSpecRank(200) > JSpecRank(180));

    // Equal values are equal ranks, whatever the level and count.
    JSpecRank counted(199);
    // Level 199 with count 2 and level 200 with count 1 both have value 201.
    counted.count = 2;
    EXPECT_TRUE(counted == JSpecRank(200));
    EXPECT_FALSE(counted < JSpecRank(200));
    EXPECT_FALSE(counted > JSpecRank(200));
}

TEST(JSpecRank, MergingKeepsTheHigherLevelAndAddsTheCounts) {
    const JSpecRank merged = JSpecRank(5) + JSpecRank(3);
    EXPECT_EQ(merged.level, 5u);
    EXPECT_EQ(merged.count, 2u);
    EXPECT_EQ(merged.getValue(), 7u);

    JSpecRank rank(3);
    rank += JSpecRank(5);
    EXPECT_EQ(rank.level, 5u);
    EXPECT_EQ(rank.count, 2u);
}

// 0x80000000 reads as INT32_MIN and clamps to 0. 0xFFFFFFFF reads as -1, so adding 2 gives 1.
// 0x7FFFFFFF twice gives 0xFFFFFFFE, which still fits.
TEST(JSpecRank, AddToLevelReadsTheLevelAsSignedAndStopsAtZero) {
    const struct {
        uint32_t level;
        int32_t delta;
        uint32_t expected;
    } cases[] = {
        {4, -10, 0},
        {4, 6, 10},
        {0, 0x7FFFFFFF, 0x7FFFFFFF},
        {0, INT32_MIN, 0},
        {0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFE},
        {0x80000000, 0, 0},
        {0xFFFFFFFF, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " + " + std::to_string(c.delta));
        JSpecRank rank(c.level);
        rank.addToLevel(c.delta);
        EXPECT_EQ(rank.level, c.expected);
        // addToLevel never touches the count.
        EXPECT_EQ(rank.count, 1u);
    }
}

TEST(JSpecRank, BonusRaisesTheLevelOfACopy) {
    const JSpecRank base(200);
    EXPECT_EQ(JSpecRank::withBonus(base, false, false).level, 200u);
    EXPECT_EQ(JSpecRank::withBonus(base, true, false).level, 202u);
    EXPECT_EQ(JSpecRank::withBonus(base, false, true).level, 201u);
    const JSpecRank both = JSpecRank::withBonus(base, true, true);
    EXPECT_EQ(both.level, 203u);
    EXPECT_EQ(both.getValue(), 204u);
    // The base is unchanged, so withBonus works on a copy.
    EXPECT_EQ(base.level, 200u);
}

}  // namespace
}  // namespace sockets::jinet
