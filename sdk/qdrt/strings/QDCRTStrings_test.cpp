/*
 * Tests the number helpers' rule that the buffer needs one byte more than the text and its
 * terminator. It also checks the digits at each type's extremes, case mapping that touches only
 * ASCII letters, and that a bad radix is caught before the buffer.
 */
#include "qdrt/strings/QDCRTStrings.h"

#include <gtest/gtest.h>

#include <string>

#include "qdrt/core/QDRequireException.h"

namespace {

TEST(QDCRTStrings, NeedsOneByteMoreThanTextAndTerminator) {
    char buffer[8] = "xxxxxxx";
    // "-5" is 2 bytes, and a size of 3 is not greater than 2 + 1.
    EXPECT_EQ(qdItoa(-5, buffer, 3), QDError::eBadIndex);
    EXPECT_STREQ(buffer, "xxxxxxx");  // nothing written
    EXPECT_EQ(qdItoa(-5, buffer, 4), QDError::eNoError);
    EXPECT_STREQ(buffer, "-5");
    EXPECT_EQ(qdItoa(5, nullptr, 4), QDError::eBadParameter);
    EXPECT_EQ(qdUtoa(5, nullptr, 4, 10), QDError::eBadParameter);
    // "5" needs a size above 2. Size 2 fails here, and size 3 succeeds below.
    EXPECT_EQ(qdUi64toa(5, buffer, 2, 10), QDError::eBadIndex);
    EXPECT_EQ(qdI64toa(5, buffer, 3), QDError::eNoError);
}

TEST(QDCRTStrings, Digits) {
    char buffer[kQDNumberTextSize];
    ASSERT_EQ(qdItoa(INT32_MIN, buffer, sizeof buffer), QDError::eNoError);
    EXPECT_STREQ(buffer, "-2147483648");
    ASSERT_EQ(qdI64toa(INT64_MIN, buffer, sizeof buffer), QDError::eNoError);
    EXPECT_STREQ(buffer, "-9223372036854775808");
    ASSERT_EQ(qdUtoa(0, buffer, sizeof buffer, 2), QDError::eNoError);
    EXPECT_STREQ(buffer, "0");
    ASSERT_EQ(qdUtoa(UINT32_MAX, buffer, sizeof buffer, 36), QDError::eNoError);
    EXPECT_STREQ(buffer, "1z141z3");
    ASSERT_EQ(qdUi64toa(UINT64_MAX, buffer, sizeof buffer, 2), QDError::eNoError);
    // 64 digits plus the terminator fit within kQDNumberTextSize.
    EXPECT_EQ(std::string(buffer), std::string(64, '1'));
}

TEST(QDCRTStrings, CaseMappingTouchesAsciiLettersOnly) {
    // The UTF-8 bytes C3 89 and C3 A9 stay as they are, since only ASCII letters map.
    char text[] = "MiXeD \xC3\x89t\xC3\xA9";
    qdStrToLower(text);
    EXPECT_STREQ(text, "mixed \xC3\x89t\xC3\xA9");
    qdStrToUpper(text);
    EXPECT_STREQ(text, "MIXED \xC3\x89T\xC3\xA9");
    qdStrToUpper(nullptr);
}

TEST(QDCRTStrings, RadixIsCheckedBeforeTheBuffer) {
    // A throw rather than eBadParameter shows the radix is checked before the null buffer.
    EXPECT_THROW(qdUtoa(1, nullptr, 0, 1), QDRequireException);
    EXPECT_THROW(qdUi64toa(1, nullptr, 0, 37), QDRequireException);
}

}  // namespace
