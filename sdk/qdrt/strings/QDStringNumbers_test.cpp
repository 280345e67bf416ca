/*
 * Tests converting QDString text to numbers: the four integer forms across radices, signs, partial
 * text and 32-bit wraparound; refusal of bad radices and of text with no number, with the start of
 * each message; secure text hidden in those messages; and the real-number parsers. Table cases use
 * SCOPED_TRACE so a failure names its input.
 */
#include <gtest/gtest.h>

#include <string>

#include "qdrt/strings/QDString.h"

namespace {

// rfind with position 0 is a starts-with test. The message ends in a location, so only its front
// is compared.
bool numberTextStartsWith(const QDResult& result, const std::string& prefix) {
    return std::string(result.getText()).rfind(prefix, 0) == 0;
}

TEST(QDStringNumbers, ParsesIntegers) {
    struct Case {
        const char* text;
        int32_t radix;
        QDResultCode code;
        int64_t value;
    };
    // strtol accepts an optional "0x" in base 16, so "0x1F" and "1f" both give 31. The failing
    // cases expect 0 because out is written before the no-digit check.
    const Case cases[] = {
        {"0x1F", 16, QDError::eNoError, 31},      {"1f", 16, QDError::eNoError, 31},
        {" 42abc", 10, QDError::eNoError, 42},    {"-17", 10, QDError::eNoError, -17},
        {"z", 36, QDError::eNoError, 35},         {"101", 2, QDError::eNoError, 5},
        {"4294967297", 10, QDError::eNoError, 1},  // the low 32 bits
        {"abc", 10, QDError::eBadFormat, 0},      {"", 10, QDError::eBadFormat, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t out = 99;
        EXPECT_EQ(QDString(c.text).toInt32(out, c.radix).getCode(), c.code);
        EXPECT_EQ(out, c.value);
    }
    uint32_t unsignedOut = 0;
    ASSERT_EQ(QDString("-1").toUInt32(unsignedOut, 10).getCode(), QDError::eNoError);
    EXPECT_EQ(unsignedOut, 0xFFFFFFFFu);
    int64_t wide = 0;
    ASSERT_EQ(QDString("-9000000000").toInt64(wide, 10).getCode(), QDError::eNoError);
    EXPECT_EQ(wide, -9000000000LL);
    uint64_t unsignedWide = 0;
    ASSERT_EQ(QDString("ffffffffffffffff").toUInt64(unsignedWide, 16).getCode(), QDError::eNoError);
    EXPECT_EQ(unsignedWide, UINT64_MAX);
}

TEST(QDStringNumbers, RefusesBadRadixAndNoNumber) {
    // 1 and 0 lie below the range, 37 above, and -10 is negative. out stays 99 because the radix
    // check comes before any parse.
    for (int32_t radix : {1, 0, 37, -10}) {
        SCOPED_TRACE(radix);
        int32_t out = 99;
        const QDResult result = QDString("10").toInt32(out, radix);
        EXPECT_EQ(result.getCode(), QDError::eBadParameter);
        EXPECT_TRUE(
            numberTextStartsWith(result, "Radix " + std::to_string(radix) + " in , qdstringnumbers.cpp:"));
        EXPECT_EQ(out, 99);
    }
    int64_t out = 0;
    const QDResult notNumber = QDString("abc").toInt64(out, 10);
    EXPECT_EQ(notNumber.getCode(), QDError::eBadFormat);
    EXPECT_TRUE(numberTextStartsWith(notNumber, "String \"abc\" not a number in , qdstringnumbers.cpp:"));

    // A secure string's text must appear only as "(secure)" in the message.
    QDString secret("hunter2");
    secret.setSecure(true);
    const QDResult hidden = secret.toInt64(out, 10);
    EXPECT_TRUE(numberTextStartsWith(hidden, "String \"(secure)\" not a number in "));
}

TEST(QDStringNumbers, ParsesRealNumbers) {
    double out = 0;
    // Leading space and trailing junk are accepted, and only the number's text counts.
    ASSERT_EQ(QDString(" 2.5e3x").toReal64(out).getCode(), QDError::eNoError);
    EXPECT_EQ(out, 2500.0);
    EXPECT_EQ(QDString("").toReal64(out).getCode(), QDError::eBadFormat);
    const QDResult notNumber = QDString("x1").toReal64(out);
    EXPECT_EQ(notNumber.getCode(), QDError::eBadFormat);
    EXPECT_TRUE(numberTextStartsWith(notNumber, "String \"x1\" not a number in "));

    EXPECT_TRUE(QDString("-0.25").parseReal64(out));
    EXPECT_EQ(out, -0.25);
    EXPECT_FALSE(QDString("").parseReal64(out));
    EXPECT_FALSE(QDString("e5").parseReal64(out));
}

}  // namespace
