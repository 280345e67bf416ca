/*
 * Tests the QDOverflow range predicates. Every entry of a small table of edge values is paired
 * with every entry, itself included, and each predicate's answer is compared with the negated
 * result of the GCC and Clang __builtin_*_overflow intrinsics. Division has no such intrinsic, so
 * its expected answer is written out inline. The 64-bit tables are shorter and exercise only
 * addition and subtraction.
 */
#include "qdrt/core/QDOverflow.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each predicate is checked against the compiler's own overflow detection over the edges of its range.
TEST(QDOverflow, SignedPredicatesMatchOverflowDetection) {
    // 46340 and 46341 straddle the square root of the int32 maximum: 46340 * 46340 = 2147395600
    // fits and 46341 * 46341 = 2147488281 does not. The negated values check the same edge for
    // negative products.
    const int32_t values32[] = {std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::min() + 1,
                                -46341,
                                -46340,
                                -2,
                                -1,
                                0,
                                1,
                                2,
                                46340,
                                46341,
                                std::numeric_limits<int32_t>::max() - 1,
                                std::numeric_limits<int32_t>::max()};
    for (int32_t a : values32) {
        for (int32_t b : values32) {
            // Puts the pair into every failure message, since one loop covers 169 pairs.
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            // Receives the wrapped result that the intrinsics write; only their returned flag is
            // compared.
            int32_t ignored;
            EXPECT_EQ(QDOverflow::canAddInt32(a, b), !__builtin_add_overflow(a, b, &ignored));
            EXPECT_EQ(QDOverflow::canSubtractInt32(a, b), !__builtin_sub_overflow(a, b, &ignored));
            EXPECT_EQ(QDOverflow::canMultiplyInt32(a, b), !__builtin_mul_overflow(a, b, &ignored));
            // Signed division fails only for a zero divisor, or for the minimum divided by -1,
            // whose quotient 2147483648 exceeds the maximum.
            EXPECT_EQ(QDOverflow::canDivideInt32(a, b),
                      b != 0 && !(a == std::numeric_limits<int32_t>::min() && b == -1));
        }
    }
    // Both ends next to -1 and 1, so that max + 1, min - 1 and max - (-1) are all among the 25
    // pairs.
    const int64_t values64[] = {std::numeric_limits<int64_t>::min(), -1, 0, 1,
                                std::numeric_limits<int64_t>::max()};
    for (int64_t a : values64) {
        for (int64_t b : values64) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            int64_t ignored;
            EXPECT_EQ(QDOverflow::canAddInt64(a, b), !__builtin_add_overflow(a, b, &ignored));
            EXPECT_EQ(QDOverflow::canSubtractInt64(a, b), !__builtin_sub_overflow(a, b, &ignored));
        }
    }
}

TEST(QDOverflow, UnsignedPredicatesMatchOverflowDetection) {
    // 65535 * 65537 = 4294967295 is exactly the uint32 maximum and must pass, while 65536 * 65536
    // = 4294967296 must fail.
    const uint32_t values32[] = {0,
                                 1,
                                 2,
                                 65535,
                                 65536,
                                 65537,
                                 std::numeric_limits<uint32_t>::max() - 1,
                                 std::numeric_limits<uint32_t>::max()};
    for (uint32_t a : values32) {
        for (uint32_t b : values32) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            uint32_t ignored;
            EXPECT_EQ(QDOverflow::canAddUInt32(a, b), !__builtin_add_overflow(a, b, &ignored));
            EXPECT_EQ(QDOverflow::canSubtractUInt32(a, b), !__builtin_sub_overflow(a, b, &ignored));
            EXPECT_EQ(QDOverflow::canMultiplyUInt32(a, b), !__builtin_mul_overflow(a, b, &ignored));
            EXPECT_EQ(QDOverflow::canDivideUInt32(a, b), b != 0);
        }
    }
    const uint64_t values64[] = {0, 1, std::numeric_limits<uint64_t>::max() - 1,
                                 std::numeric_limits<uint64_t>::max()};
    for (uint64_t a : values64) {
        for (uint64_t b : values64) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            uint64_t ignored;
            EXPECT_EQ(QDOverflow::canAddUInt64(a, b), !__builtin_add_overflow(a, b, &ignored));
            EXPECT_EQ(QDOverflow::canSubtractUInt64(a, b), !__builtin_sub_overflow(a, b, &ignored));
        }
    }
}

}  // namespace
