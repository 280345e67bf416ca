/*
 * Exercises QDBigInt through its factory. It covers conversion between decimal, hex, Base64 and
 * bytes, the zero and one checks, arithmetic, the signs from divide and mod, and reuse of result
 * objects. It also covers refusal of null operands and of division by zero, the round trip through
 * an OpenSSL BIGNUM, and the secure flag. Tests build numbers from decimal text with fromDecimal
 * and read them back with decimalOf or bytesOf, so every other check rests on those two
 * conversions.
 */
#include "qdrt/crypto/QDBigInt.h"

#include <gtest/gtest.h>

#include <string>

#include "qdrt/crypto/IBigIntFactory.h"
#include "qdrt/crypto/QDBigIntFactory.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/strings/QDUTF8String.h"

namespace kelcrypto {
namespace openssl {
namespace {

using testing::blockFromHex;
using testing::hexOf;

class QDBigIntTest : public ::testing::Test {
protected:
    // The capture is attached before anything runs, so log lines from failing calls land in mLog;
    // a fatal failure here keeps the test body from running.
    void SetUp() override {
        mLog.attach();
        ASSERT_EQ(QDBigIntFactory::create(mFactory).getCode(), 2000u);
    }
    void TearDown() override { mLog.detach(); }

    // EXPECT rather than ASSERT: a failed conversion is reported with its digits and text while
    // the test goes on, and the pointer may then be null or hold a number without the requested
    // value.
    std::shared_ptr<IBigInt> fromDecimal(const char* digits) {
        std::shared_ptr<IBigInt> number;
        QDResult made = mFactory->createFromDecimal(QDUTF8String(digits), number);
        EXPECT_EQ(made.getCode(), 2000u) << digits << ": " << made.getText();
        return number;
    }

    static std::string decimalOf(const std::shared_ptr<IBigInt>& number) {
        QDUTF8String text;
        EXPECT_EQ(number->toDecimal(text).getCode(), 2000u);
        return text.c_str();
    }

    static std::string bytesOf(const std::shared_ptr<IBigInt>& number) {
        QDMemBlock bytes;
        QDMemWriter writer(bytes);
        EXPECT_EQ(number->toBytes(writer).getCode(), 2000u);
        // The byte helper renders lowercase hex, unlike toHex, which the cases show as uppercase.
        return hexOf(bytes);
    }

    QDLogCapture mLog;
    std::shared_ptr<IBigIntFactory> mFactory;
};

TEST_F(QDBigIntTest, Conversions) {
    struct Case {
        const char* name;
        std::shared_ptr<IBigInt> number;
        const char* decimal;
        const char* bytes;
        const char* hex;
        const char* base64;
    };
    std::shared_ptr<IBigInt> fromHex;
    // "abc" has an odd count of digits and is read as 0abc: 10 * 256 + 188 = 2748.
    ASSERT_EQ(mFactory->createFromHex(QDUTF8String("abc"), fromHex).getCode(), 2000u);
    std::shared_ptr<IBigInt> fromBase64;
    // AQAB decodes to the bytes 01 00 01, that is 65536 + 1 = 65537.
    ASSERT_EQ(mFactory->createFromBase64(QDUTF8String("AQAB"), fromBase64).getCode(), 2000u);
    QDMemBlock leadingZero = blockFromHex("0001");
    QDMemReader leadingZeroReader(leadingZero);
    std::shared_ptr<IBigInt> fromBytes;
    // The leading zero byte is consumed with the rest, as the next line checks, but adds nothing:
    // the value is 1 and is written back as the single byte 01.
    ASSERT_EQ(mFactory->createFromBytes(leadingZeroReader, fromBytes).getCode(), 2000u);
    EXPECT_EQ(leadingZeroReader.getAvailable(), 0u);

    // Zero still writes one byte, 00. A negative number loses its sign in every form but decimal,
    // so -5 gives the byte 05. 2^128 needs 17 bytes: 01 followed by sixteen zeros.
    const Case kCases[] = {
        {"zero", fromDecimal("0"), "0", "00", "00", "AA=="},
        {"odd hex digits", fromHex, "2748", "0abc", "0ABC", "Crw="},
        {"negative decimal", fromDecimal("-5"), "-5", "05", "05", "BQ=="},
        {"base64", fromBase64, "65537", "010001", "010001", "AQAB"},
        {"leading zero byte dropped", fromBytes, "1", "01", "01", "AQ=="},
        {"decimal digits up to a non-digit", fromDecimal("123abc"), "123", "7b", "7B", "ew=="},
        {"beyond 64 bits", fromDecimal("340282366920938463463374607431768211456"),
         "340282366920938463463374607431768211456", "0100000000000000000000000000000000",
         "0100000000000000000000000000000000", "AQAAAAAAAAAAAAAAAAAAAAA="},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.number, nullptr);
        EXPECT_EQ(decimalOf(c.number), c.decimal);
        EXPECT_EQ(bytesOf(c.number), c.bytes);
        QDUTF8String hex;
        ASSERT_EQ(c.number->toHex(hex).getCode(), 2000u);
        EXPECT_STREQ(hex.c_str(), c.hex);
        QDUTF8String base64;
        ASSERT_EQ(c.number->toBase64(base64).getCode(), 2000u);
        EXPECT_STREQ(base64.c_str(), c.base64);
        // Numbers are secure by default and the text they produce carries that; SecureFlag checks
        // the opposite case.
        EXPECT_TRUE(hex.isSecure());
    }
}

TEST_F(QDBigIntTest, ZeroAndOne) {
    std::shared_ptr<IBigInt> zero = fromDecimal("0");
    std::shared_ptr<IBigInt> one = fromDecimal("1");
    std::shared_ptr<IBigInt> minusOne = fromDecimal("-1");
    EXPECT_TRUE(zero->isZero());
    EXPECT_FALSE(zero->isOne());
    // Zero counts no magnitude bytes here, although toBytes writes one zero byte for it.
    EXPECT_EQ(zero->sizeBytes(), 0u);
    EXPECT_TRUE(one->isOne());
    EXPECT_FALSE(one->isZero());
    EXPECT_EQ(one->sizeBytes(), 1u);
    // isOne and equals both take the sign into account: -1 is neither one nor equal to 1.
    EXPECT_FALSE(minusOne->isOne());
    EXPECT_TRUE(one->equals(fromDecimal("1")));
    EXPECT_FALSE(one->equals(minusOne));
}

TEST_F(QDBigIntTest, MalformedTextIsRefused) {
    std::shared_ptr<IBigInt> number;
    // A letter that is not a hex digit fails with 2005; text without a leading digit fails with
    // 2001.
    QDResult hex = mFactory->createFromHex(QDUTF8String("0G"), number);
    EXPECT_EQ(hex.getCode(), 2005u);
    QDResult decimal = mFactory->createFromDecimal(QDUTF8String("x1"), number);
    EXPECT_EQ(decimal.getCode(), 2001u);
}

TEST_F(QDBigIntTest, Arithmetic) {
    struct Case {
        const char* name;
        // One signature serves every operation, so the capture-less lambdas convert to this
        // pointer. Only modExp uses the third argument, the shared modulus 497.
        QDResult (*operation)(IBigInt&, const std::shared_ptr<IBigInt>&, const std::shared_ptr<IBigInt>&,
                              std::shared_ptr<IBigInt>&);
        const char* left;
        const char* right;
        const char* expected;
    };
    // add crosses 64 bits: 2^64 - 1 + 1 = 2^64. multiply gives 2^64 * 2^64 = 2^128. mod gives -7 =
    // (-3) * 2 + (-1). modExp: 4^13 = 67108864 = 135028 * 497 + 445.
    const Case kCases[] = {
        {"add",
         [](IBigInt& a, const std::shared_ptr<IBigInt>& b, const std::shared_ptr<IBigInt>&,
            std::shared_ptr<IBigInt>& r) { return a.add(b, r); },
         "18446744073709551615", "1", "18446744073709551616"},
        {"subtract",
         [](IBigInt& a, const std::shared_ptr<IBigInt>& b, const std::shared_ptr<IBigInt>&,
            std::shared_ptr<IBigInt>& r) { return a.subtract(b, r); },
         "5", "7", "-2"},
        {"multiply",
         [](IBigInt& a, const std::shared_ptr<IBigInt>& b, const std::shared_ptr<IBigInt>&,
            std::shared_ptr<IBigInt>& r) { return a.multiply(b, r); },
         "18446744073709551616", "18446744073709551616", "340282366920938463463374607431768211456"},
        {"mod takes the sign of the dividend",
         [](IBigInt& a, const std::shared_ptr<IBigInt>& b, const std::shared_ptr<IBigInt>&,
            std::shared_ptr<IBigInt>& r) { return a.mod(b, r); },
         "-7", "2", "-1"},
        {"modExp",
         [](IBigInt& a, const std::shared_ptr<IBigInt>& b, const std::shared_ptr<IBigInt>& m,
            std::shared_ptr<IBigInt>& r) { return a.modExp(b, m, r); },
         "4", "13", "445"},
    };
    std::shared_ptr<IBigInt> modulus = fromDecimal("497");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<IBigInt> left = fromDecimal(c.left);
        std::shared_ptr<IBigInt> right = fromDecimal(c.right);
        std::shared_ptr<IBigInt> result;
        ASSERT_EQ(c.operation(*left, right, modulus, result).getCode(), 2000u);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(decimalOf(result), c.expected);
        // The operands must come back unchanged, since the value goes only into result.
        EXPECT_EQ(decimalOf(left), c.left);
        EXPECT_EQ(decimalOf(right), c.right);
    }
}

TEST_F(QDBigIntTest, DivideTruncatesTowardZero) {
    std::shared_ptr<IBigInt> quotient;
    std::shared_ptr<IBigInt> remainder;
    // The two results satisfy -7 = (-3) * 2 + (-1): the quotient is truncated and the remainder
    // takes the dividend's sign.
    ASSERT_EQ(fromDecimal("-7")->divide(fromDecimal("2"), quotient, remainder).getCode(), 2000u);
    EXPECT_EQ(decimalOf(quotient), "-3");
    EXPECT_EQ(decimalOf(remainder), "-1");
}

// A result pointer that already holds a number receives the value in that same object, which may be
// an operand.
TEST_F(QDBigIntTest, ExistingResultObjectsAreReused) {
    std::shared_ptr<IBigInt> total = fromDecimal("40");
    IBigInt* object = total.get();
    // total is both the number add runs on and the result, so the sum is written into its own
    // operand's object.
    ASSERT_EQ(total->add(fromDecimal("2"), total).getCode(), 2000u);
    EXPECT_EQ(total.get(), object);
    EXPECT_EQ(decimalOf(total), "42");

    std::shared_ptr<IBigInt> target = fromDecimal("0");
    object = target.get();
    // target is no operand here, yet multiply writes 42 into that object instead of making a new
    // one.
    ASSERT_EQ(fromDecimal("6")->multiply(fromDecimal("7"), target).getCode(), 2000u);
    EXPECT_EQ(target.get(), object);
    EXPECT_EQ(decimalOf(target), "42");
}

TEST_F(QDBigIntTest, DivisionByZeroCarriesOpensslErrors) {
    std::shared_ptr<IBigInt> zero = fromDecimal("0");
    std::shared_ptr<IBigInt> quotient;
    std::shared_ptr<IBigInt> remainder;
    // Division by zero fails inside OpenSSL; the failure's text gives the OpenSSL error line
    // first, then where it occurred.
    QDResult divided = fromDecimal("7")->divide(zero, quotient, remainder);
    EXPECT_EQ(divided.getCode(), 2001u);
    std::vector<std::string> lines = testing::resultLines(divided);
    ASSERT_EQ(lines.size(), 2u) << divided.getText();
    EXPECT_EQ(lines[0].rfind("OpenSSL error code ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Error occurred at , qdbigint.cpp:", 0), 0u);

    std::shared_ptr<IBigInt> result;
    // mod by zero fails with the same code.
    EXPECT_EQ(fromDecimal("7")->mod(zero, result).getCode(), 2001u);
}

TEST_F(QDBigIntTest, NullOperandsAreRefused) {
    std::shared_ptr<IBigInt> number = fromDecimal("7");
    std::shared_ptr<IBigInt> none;
    std::shared_ptr<IBigInt> result;
    struct Case {
        const char* name;
        QDResult result;
        const char* text;
    };
    // Every call runs while the array is built, before the loop. Each is refused before any result
    // is made, which the final check on result confirms. add's text is worded differently from the
    // others'.
    const Case kCases[] = {
        {"add", number->add(none, result), "The first parameter cannot be NULL"},
        {"subtract", number->subtract(none, result), "The first BigInt parameter cannot be NULL"},
        {"multiply", number->multiply(none, result), "The first BigInt parameter cannot be NULL"},
        {"divide", number->divide(none, result, result), "The first BigInt parameter cannot be NULL"},
        {"mod", number->mod(none, result), "The first BigInt parameter cannot be NULL"},
        {"modExp exponent", number->modExp(none, number, result), "The exponent may not be NULL"},
        {"modExp modulus", number->modExp(number, none, result), "The modulus may not be NULL"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.getCode(), 2005u);
        std::vector<std::string> lines = testing::resultLines(c.result);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.text);
        // Refusals say "returned at", unlike the OpenSSL failure's "occurred at".
        EXPECT_EQ(lines[1].rfind("Error returned at , qdbigint.cpp:", 0), 0u);
    }
    EXPECT_EQ(result, nullptr);
}

TEST_F(QDBigIntTest, BignumRoundTrip) {
    BIGNUM* bignum = nullptr;
    // bignum starts null, so toBignum makes it; the test then owns it and frees it with BN_free.
    ASSERT_EQ(QDBigInt::toBignum(fromDecimal("65537"), bignum).getCode(), 2000u);
    ASSERT_NE(bignum, nullptr);
    std::shared_ptr<IBigInt> back;
    EXPECT_EQ(QDBigInt::fromBignum(bignum, back).getCode(), 2000u);
    BN_free(bignum);
    // back is read after the BIGNUM is freed, so fromBignum gave it a value of its own.
    EXPECT_EQ(decimalOf(back), "65537");
}

TEST_F(QDBigIntTest, SecureFlag) {
    std::shared_ptr<IBigInt> number = fromDecimal("10");
    EXPECT_TRUE(number->isSecure());
    // Clearing the flag also makes the conversions produce text that is not secure.
    number->setSecure(false);
    EXPECT_FALSE(number->isSecure());
    QDUTF8String hex;
    ASSERT_EQ(number->toHex(hex).getCode(), 2000u);
    EXPECT_FALSE(hex.isSecure());
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
