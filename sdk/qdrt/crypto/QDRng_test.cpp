/*
 * Tests the OpenSSL random generator through its IRng interface. Each test gets a generator from
 * the unseeded create in SetUp, with a log capture attached so that refused requests can be
 * checked by what they log. The tests cover where bytes land in a writer, the limits on the byte
 * count, the fixed-width integers, the big-integer draw and the seeded create. Randomness is
 * checked only by comparing two draws, and the chance of a match is stated beside each check.
 */
#include "qdrt/crypto/QDRng.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/crypto/IBigInt.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {
namespace openssl {
namespace {

using testing::blockFromText;
using testing::hexOf;

class QDRngTest : public ::testing::Test {
protected:
    // The capture is attached before create so that anything create logs is caught. A failed
    // create stops the test, since every test uses mRng.
    void SetUp() override {
        mLog.attach();
        QDResult created = QDRng::create(mRng);
        ASSERT_EQ(created.getCode(), 2000u) << created.getText();
    }
    void TearDown() override { mLog.detach(); }

    QDLogCapture mLog;
    std::shared_ptr<IRng> mRng;
};

TEST_F(QDRngTest, BytesGoAtTheWritersPosition) {
    QDMemBlock output = blockFromText("ab");
    QDMemWriter writer(output);
    // Position 1 keeps 'a' and overwrites from 'b' onward, so 32 bytes give 1 + 32 = 33: the
    // writer ends at 33 and the block grows from 2 to 33 bytes.
    ASSERT_EQ(writer.setPosition(1), 2000u);
    ASSERT_EQ(mRng->generate(32, writer).getCode(), 2000u);
    EXPECT_EQ(writer.getAbsolutePosition(), 33u);
    ASSERT_EQ(output.getSize(), 33u);
    EXPECT_EQ(output.getData()[0], 'a');

    // Two draws of 32 bytes are equal with probability 2^-256.
    QDMemBlock second;
    QDMemWriter secondWriter(second);
    ASSERT_EQ(mRng->generate(32, secondWriter).getCode(), 2000u);
    // substr(2) drops the two hex digits of the kept 'a', leaving the 64 digits of the first draw
    // to compare with the second.
    EXPECT_NE(hexOf(second), hexOf(output).substr(2));
}

TEST_F(QDRngTest, ByteCountsOutsideTheLimitsAreRefused) {
    struct Case {
        size_t numBytes;
        const char* logged;
    };
    // Both ends of the range are tried: 0 is below the minimum of 1, and 2^28 is one past the
    // maximum named in the message. Each text stops after the file name, so the line number that
    // follows is not matched.
    const Case kCases[] = {
        {0, "(2005) \"QDError::eBadParameter\"\n\tError occurred at , qdrng.cpp:"},
        {size_t{1} << 28,
         "(2005) \"QDError::eBadParameter\"\n\tToo many random bytes requested. Max allowed <268435455>.  "
         "Actual <268435456>. \n\tError occurred at , qdrng.cpp:"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.numBytes);
        // Cleared for each case, so that exactly one message is seen per refusal.
        mLog.clear();
        QDMemBlock output;
        QDMemWriter writer(output);
        QDResult generated = mRng->generate(c.numBytes, writer);
        EXPECT_EQ(generated.getCode(), 2005u);
        // A refused request writes nothing, and the writer stays at 0.
        EXPECT_EQ(writer.getAbsolutePosition(), 0u);
        std::vector<std::string> messages = mLog.messages();
        ASSERT_EQ(messages.size(), 1u);
        // rfind from position 0 answers 0 only when the message starts with the expected text.
        EXPECT_EQ(messages[0].rfind(c.logged, 0), 0u) << messages[0];
    }
}

TEST_F(QDRngTest, Integers) {
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t first = 0;
    uint64_t second = 0;
    EXPECT_EQ(mRng->generateUInt8(u8).getCode(), 2000u);
    EXPECT_EQ(mRng->generateUInt16(u16).getCode(), 2000u);
    EXPECT_EQ(mRng->generateUInt32(u32).getCode(), 2000u);
    EXPECT_EQ(mRng->generateUInt64(first).getCode(), 2000u);
    EXPECT_EQ(mRng->generateUInt64(second).getCode(), 2000u);
    // Equal with probability 2^-64.
    EXPECT_NE(first, second);
}

TEST_F(QDRngTest, BigIntegerOfRandomBytes) {
    std::shared_ptr<IBigInt> number;
    ASSERT_EQ(mRng->generate(32, number).getCode(), 2000u);
    ASSERT_NE(number, nullptr);
    // The size is only bounded above by 32 and need not equal it.
    EXPECT_LE(number->sizeBytes(), 32u);
    EXPECT_TRUE(number->isSecure());
}

TEST_F(QDRngTest, SeededGeneratorConsumesTheSeed) {
    QDMemBlock seed = blockFromText("some extra entropy");
    QDMemReader reader(seed);
    std::shared_ptr<IRng> seeded;
    ASSERT_EQ(QDRng::create(reader, seeded).getCode(), 2000u);
    ASSERT_NE(seeded, nullptr);
    // The seeded create reads every available byte of the seed, so none are left.
    EXPECT_EQ(reader.getAvailable(), 0u);
    uint32_t value = 0;
    EXPECT_EQ(seeded->generateUInt32(value).getCode(), 2000u);
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
