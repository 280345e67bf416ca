/*
 * Checks JsonNumber's integer getters, getDouble, kind tracking and comparisons with GoogleTest. A
 * table runs all four integer getters over stored numbers chosen at or near each type's limits,
 * including a double that fails every integer getter. Further tests cover getDouble across kinds,
 * the kind after setters, assignment and swap, and ordering across kinds, including NaN.
 */
#include "qdrt/json/JsonNumber.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace foundation::json {
namespace {

constexpr QDResultCode kOk = QDError::eNoError;
constexpr QDResultCode kTooLong = QDError::eTooLong;

// One stored number and what each integer getter answers for it (the value only matters on success).
struct ConversionCase {
    const char* name;
    JsonNumber number;
    QDResultCode int32Code;
    int32_t int32Value;
    QDResultCode uint32Code;
    uint32_t uint32Value;
    QDResultCode int64Code;
    int64_t int64Value;
    QDResultCode uint64Code;
    uint64_t uint64Value;
};

TEST(JsonNumber, IntegerGettersConvertOnlyWhatFits) {
    // Rows sit at type limits: -2147483648 is int32's minimum, so it fits int32 though stored as
    // int64; 4294967295 is uint32's maximum; 9223372036854775807 is int64's maximum held in a
    // uint64; the whole double 3.0 still fails every integer getter.
    const ConversionCase cases[] = {
        {"int32 -1", JsonNumber(int32_t{-1}), kOk, -1, kTooLong, 0, kOk, -1, kTooLong, 0},
        {"int32 5", JsonNumber(int32_t{5}), kOk, 5, kOk, 5, kOk, 5, kOk, 5},
        {"uint32 3000000000", JsonNumber(uint32_t{3000000000u}), kTooLong, 0, kOk, 3000000000u, kOk,
         3000000000, kOk, 3000000000u},
        {"int64 -3000000000", JsonNumber(int64_t{-3000000000}), kTooLong, 0, kTooLong, 0, kOk, -3000000000,
         kTooLong, 0},
        {"int64 4294967295", JsonNumber(int64_t{4294967295}), kTooLong, 0, kOk, 4294967295u, kOk, 4294967295,
         kOk, 4294967295u},
        {"int64 -2147483648", JsonNumber(int64_t{-2147483648}), kOk, std::numeric_limits<int32_t>::min(),
         kTooLong, 0, kOk, -2147483648, kTooLong, 0},
        {"uint64 max", JsonNumber(std::numeric_limits<uint64_t>::max()), kTooLong, 0, kTooLong, 0, kTooLong,
         0, kOk, std::numeric_limits<uint64_t>::max()},
        {"uint64 2^63-1", JsonNumber(uint64_t{9223372036854775807u}), kTooLong, 0, kTooLong, 0, kOk,
         9223372036854775807, kOk, 9223372036854775807u},
        {"double 3.0", JsonNumber(3.0), kTooLong, 0, kTooLong, 0, kTooLong, 0, kTooLong, 0},
    };
    for (const ConversionCase& c : cases) {
        // Adds the case name to any failure message from this iteration.
        SCOPED_TRACE(c.name);
        // Outputs start at 77, a value no successful row here yields, so a getter that writes its
        // output on failure shows up as a mismatch.
        int32_t i32 = 77;
        uint32_t u32 = 77;
        int64_t i64 = 77;
        uint64_t u64 = 77;
        EXPECT_EQ(c.number.getInt32(i32), c.int32Code);
        EXPECT_EQ(i32, c.int32Code == kOk ? c.int32Value : 77);
        EXPECT_EQ(c.number.getUInt32(u32), c.uint32Code);
        EXPECT_EQ(u32, c.uint32Code == kOk ? c.uint32Value : 77u);
        EXPECT_EQ(c.number.getInt64(i64), c.int64Code);
        EXPECT_EQ(i64, c.int64Code == kOk ? c.int64Value : 77);
        EXPECT_EQ(c.number.getUInt64(u64), c.uint64Code);
        EXPECT_EQ(u64, c.uint64Code == kOk ? c.uint64Value : 77u);
    }
}

TEST(JsonNumber, GetDoubleConvertsEveryKind) {
    double d = 0;
    EXPECT_EQ(JsonNumber(uint32_t{3000000000u}).getDouble(d), kOk);
    EXPECT_EQ(d, 3000000000.0);
    EXPECT_EQ(JsonNumber(int32_t{-7}).getDouble(d), kOk);
    EXPECT_EQ(d, -7.0);
    EXPECT_EQ(JsonNumber(std::numeric_limits<uint64_t>::max()).getDouble(d), kOk);
    // 2^64 - 1 has no exact double; the nearest is 2^64, written out here.
    EXPECT_EQ(d, 18446744073709551616.0);
    EXPECT_EQ(JsonNumber(3.0).getDouble(d), kOk);
    EXPECT_EQ(d, 3.0);
}

// The kind follows the latest setter, assignment or swap, whatever the value; swap exchanges kinds
// as well as values.
TEST(JsonNumber, KindFollowsTheLastAssignment) {
    JsonNumber n(int32_t{1});
    EXPECT_TRUE(n.isInt32());
    EXPECT_TRUE(n.isSignedInteger());
    EXPECT_EQ(n.setUInt64(5), kOk);
    EXPECT_TRUE(n.isUInt64());
    EXPECT_FALSE(n.isSignedInteger());
    n = int64_t{-2};
    EXPECT_TRUE(n.isInt64());
    EXPECT_TRUE(n.isSignedInteger());
    JsonNumber other(0.5);
    n.swap(other);
    EXPECT_TRUE(n.isDouble());
    EXPECT_TRUE(other.isInt64());
}

TEST(JsonNumber, ComparesByValueAcrossKinds) {
    const JsonNumber int32Five(int32_t{5});
    EXPECT_EQ(int32Five, JsonNumber(uint64_t{5}));
    EXPECT_EQ(int32Five, JsonNumber(int64_t{5}));
    EXPECT_EQ(int32Five, JsonNumber(5.0));
    // -1 and 4294967295 share a 32-bit pattern, so equality has to go by mathematical value, not
    // raw bits.
    EXPECT_FALSE(JsonNumber(int32_t{-1}) == JsonNumber(uint32_t{4294967295u}));
    EXPECT_FALSE(JsonNumber(int32_t{-1}) == JsonNumber(std::numeric_limits<uint64_t>::max()));

    // A negative signed value is below every unsigned one, including zero.
    EXPECT_TRUE(JsonNumber(int64_t{-1}) < JsonNumber(uint64_t{0}));
    EXPECT_FALSE(JsonNumber(uint64_t{0}) < JsonNumber(int64_t{-1}));
    // 2^63 is one above int64's maximum and has no int64 form, so the comparison must not narrow
    // the uint64.
    EXPECT_TRUE(JsonNumber(std::numeric_limits<int64_t>::max()) < JsonNumber(uint64_t{1} << 63));
    EXPECT_TRUE(JsonNumber(std::numeric_limits<int64_t>::min()) < JsonNumber(int32_t{-1}));
    EXPECT_TRUE(JsonNumber(uint32_t{4}) < JsonNumber(int64_t{5}));
    // Equal values of different kinds: neither side is below the other.
    EXPECT_FALSE(JsonNumber(uint32_t{5}) < JsonNumber(int32_t{5}));

    // Against a double both sides are doubles: 2^64 - 1 rounds to 2^64.
    EXPECT_EQ(JsonNumber(std::numeric_limits<uint64_t>::max()), JsonNumber(18446744073709551616.0));
    EXPECT_TRUE(JsonNumber(int32_t{1}) < JsonNumber(1.5));

    // A NaN compares false both ways, even against itself.
    const JsonNumber nan(std::nan(""));
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < JsonNumber(1.0));
    EXPECT_FALSE(JsonNumber(1.0) < nan);
}

}  // namespace
}  // namespace foundation::json
