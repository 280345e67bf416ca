/*
 * Checks the DES-ECB encryptor against published answers, the padding rule, its refusal of bad
 * keys and IVs, its reported sizes, and creation through QDEncryptorFactory. Each case builds a
 * fresh encryptor through makeEncryptor, which passes an empty IV because DES-ECB takes none. It
 * then feeds a QDMemReader over the plaintext and compares the hex of what the QDMemWriter
 * gathered. The reader's leftover count shows which input bytes the encryptor consumed. A log
 * capture is attached for the duration of every test.
 */
#include "qdrt/crypto/QDDes56EcbLocalEncryptor.h"

#include <gtest/gtest.h>

#include <string>

#include "qdrt/crypto/QDEncryptorFactory.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {
namespace {

using testing::blockFromHex;
using testing::blockFromText;
using testing::hexOf;
using testing::isCheckFailure;
using testing::keyFromHex;

class QDDes56EcbLocalEncryptorTest : public ::testing::Test {
protected:
    void SetUp() override { mLog.attach(); }
    void TearDown() override { mLog.detach(); }

    // Reports a failed create as a test failure but still returns, handing back a null pointer
    // that each caller's ASSERT_NE then stops on.
    static std::shared_ptr<IEncryptor> makeEncryptor(const std::string& keyHex, bool padding) {
        QDMemBlock noIv;
        QDMemReader iv(noIv);
        std::shared_ptr<IEncryptor> encryptor;
        // The IV reader is over an empty block, so the IV check in initialize sees 0 available
        // bytes, matching DES-ECB's IV length of 0.
        QDResult created = QDDes56EcbLocalEncryptor::create(keyFromHex(keyHex), iv, encryptor, padding);
        EXPECT_EQ(created.getCode(), 2000u) << created.getText();
        return encryptor;
    }

    QDLogCapture mLog;
};

TEST_F(QDDes56EcbLocalEncryptorTest, PublishedVectors) {
    struct Case {
        const char* name;
        const char* key;
        QDMemBlock plaintext;
        const char* ciphertext;
    };
    const Case kCases[] = {
        // FIPS 81, appendix B, ECB mode.
        {"FIPS 81 ECB", "0123456789abcdef", blockFromText("Now is the time for all "),
         "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53"},
        // NIST SP 800-17, variable plaintext known-answer test, first round.
        {"NIST known answer", "0101010101010101", blockFromHex("8000000000000000"), "95f8a5e5dd31d900"},
        // The parity bits are ignored: flipping every low-order bit gives the same schedule.
        {"parity ignored", "0000000000000000", blockFromHex("8000000000000000"), "95f8a5e5dd31d900"},
    };
    for (const Case& c : kCases) {
        // The cases share one test body, so the case name is attached to any failure inside this
        // iteration.
        SCOPED_TRACE(c.name);
        // Without padding, the 24-byte FIPS text gives exactly three 8-byte blocks of output and
        // no extra pad block.
        std::shared_ptr<IEncryptor> encryptor = makeEncryptor(c.key, false);
        ASSERT_NE(encryptor, nullptr);
        QDMemReader input(c.plaintext);
        QDMemBlock output;
        QDMemWriter writer(output);
        ASSERT_EQ(encryptor->encrypt(input, writer), 2000u);
        EXPECT_EQ(hexOf(output), c.ciphertext);
        // Every byte is a whole-block byte here, so nothing may remain in the reader.
        EXPECT_EQ(input.getAvailable(), 0u);
    }
}

TEST_F(QDDes56EcbLocalEncryptorTest, PaddingAndTrailingBytes) {
    // With padding, an input that is a multiple of 8 gains this whole extra block, so even empty
    // input yields 8 bytes.
    const std::string kPadBlock = "086f9a1d74c94d4e";  // eight 0x08 bytes under 0123456789abcdef
    const std::string kNowIs = "3fa40e8a984d4815";     // "Now is t"
    struct Case {
        const char* name;
        bool padding;
        std::string plaintext;
        std::string ciphertext;
        size_t leftInReader;
    };
    // "Now is the t" is 12 bytes: without padding one block is enciphered and the 4 trailing bytes
    // stay unread.
    const Case kCases[] = {
        {"padding, empty input", true, "", kPadBlock, 0},
        {"padding, one whole block", true, "Now is t", kNowIs + kPadBlock, 0},
        {"no padding, one whole block", false, "Now is t", kNowIs, 0},
        {"no padding, a partial block stays unread", false, "Now is the t", kNowIs, 4},
        {"no padding, empty input", false, "", "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<IEncryptor> encryptor = makeEncryptor("0123456789abcdef", c.padding);
        ASSERT_NE(encryptor, nullptr);
        QDMemBlock plaintext = blockFromText(c.plaintext);
        QDMemReader input(plaintext);
        QDMemBlock output;
        QDMemWriter writer(output);
        // encrypt reports success even when bytes are left unread; the caller must inspect the
        // reader to notice them.
        ASSERT_EQ(encryptor->encrypt(input, writer), 2000u);
        EXPECT_EQ(hexOf(output), c.ciphertext);
        EXPECT_EQ(input.getAvailable(), c.leftInReader);
    }
}

// Padding of a partial block: the remaining bytes, then 8 - r bytes of value 8 - r.
TEST_F(QDDes56EcbLocalEncryptorTest, PartialBlockIsPaddedWithItsLength) {
    // The expected ciphertext comes from the unpadded encryptor run over the padding written out
    // by hand, so no stored answer is needed.
    std::shared_ptr<IEncryptor> padded = makeEncryptor("0123456789abcdef", true);
    std::shared_ptr<IEncryptor> plain = makeEncryptor("0123456789abcdef", false);
    ASSERT_NE(padded, nullptr);
    ASSERT_NE(plain, nullptr);
    QDMemBlock threeBytes = blockFromText("abc");
    // The input has r = 3 bytes, so 8 - 3 = 5 bytes of value 5 follow them to fill the block.
    QDMemBlock spelledOut = blockFromHex("6162630505050505");
    QDMemReader input(threeBytes);
    QDMemReader expectedInput(spelledOut);
    QDMemBlock output;
    QDMemBlock expected;
    QDMemWriter writer(output);
    QDMemWriter expectedWriter(expected);
    ASSERT_EQ(padded->encrypt(input, writer), 2000u);
    ASSERT_EQ(plain->encrypt(expectedInput, expectedWriter), 2000u);
    EXPECT_EQ(hexOf(output), hexOf(expected));
}

TEST_F(QDDes56EcbLocalEncryptorTest, KeyAndIvChecks) {
    struct Case {
        const char* name;
        std::shared_ptr<IKey> key;
        QDMemBlock iv;
        const char* check;
        const char* detail;
    };
    // Keys one byte short and one byte long are both refused, showing that the size must be
    // exactly 8 rather than a minimum.
    const Case kCases[] = {
        {"7-byte key", keyFromHex("01234567890abc"), QDMemBlock(), "(key->sizeBytes() == keyLengthBytes())",
         "Invalid key size: Expected <8>. Actual <7>."},
        {"9-byte key", keyFromHex("0123456789abcdef01"), QDMemBlock(),
         "(key->sizeBytes() == keyLengthBytes())", "Invalid key size: Expected <8>. Actual <9>."},
        {"non-empty IV", keyFromHex("0123456789abcdef"), blockFromHex("00"),
         "(iv.getAvailable() == _ivSizeBytes)", "Invalid iv size: Expected <0>. Actual <1>."},
        {"key not symmetric", std::make_shared<testing::ForeignKey>(), QDMemBlock(),
         "(key->type() == IKey::eSymmetric)", "Invalid key type: Expected <0>. Actual <1>."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QDMemReader iv(c.iv);
        std::shared_ptr<IEncryptor> encryptor;
        QDResult created = QDDes56EcbLocalEncryptor::create(c.key, iv, encryptor, true);
        // Matches the failed check's expression text, the source file that raised it and the
        // formatted detail, not just the code.
        EXPECT_TRUE(isCheckFailure(created, c.check, "qddes56ecblocalencryptor.cpp", c.detail));
        // On any initialize failure create leaves out untouched, so it is still null here.
        EXPECT_EQ(encryptor, nullptr);
    }

    std::shared_ptr<IEncryptor> encryptor = makeEncryptor("0123456789abcdef", true);
    ASSERT_NE(encryptor, nullptr);
    QDMemBlock empty;
    QDMemReader emptyIv(empty);
    // setIv has no effect on state; it only repeats the IV-size check, so empty succeeds and one
    // byte fails.
    EXPECT_EQ(encryptor->setIv(emptyIv).getCode(), 2000u);
    QDMemBlock oneByte = blockFromHex("00");
    QDMemReader oneByteIv(oneByte);
    EXPECT_TRUE(isCheckFailure(encryptor->setIv(oneByteIv), "(iv.getAvailable() == _ivSizeBytes)",
                               "qddes56ecblocalencryptor.cpp", "Invalid iv size: Expected <0>. Actual <1>."));
}

TEST_F(QDDes56EcbLocalEncryptorTest, SizesAndFactory) {
    std::shared_ptr<IEncryptor> encryptor = makeEncryptor("0123456789abcdef", true);
    ASSERT_NE(encryptor, nullptr);
    EXPECT_EQ(encryptor->keyLengthBytes(), 8u);
    EXPECT_EQ(encryptor->blockSizeBytes(), 8u);
    EXPECT_EQ(encryptor->ivSizeBytes(), 0u);

    // The factory holds no state and answers sizes from the encryptor's static functions, without
    // any encryptor existing.
    QDEncryptorFactory<QDDes56EcbLocalEncryptor> factory;
    EXPECT_EQ(factory.keyLengthBytes(), 8u);
    EXPECT_EQ(factory.ivLengthBytes(), 0u);
    QDMemBlock noIv;
    QDMemReader iv(noIv);
    std::shared_ptr<IEncryptor> made;
    // The factory's create forwards to QDDes56EcbLocalEncryptor::create, so the same known-answer
    // vector must come out.
    ASSERT_EQ(factory.create(keyFromHex("0101010101010101"), iv, made, false).getCode(), 2000u);
    QDMemBlock plaintext = blockFromHex("8000000000000000");
    QDMemReader input(plaintext);
    QDMemBlock output;
    QDMemWriter writer(output);
    ASSERT_EQ(made->encrypt(input, writer), 2000u);
    EXPECT_EQ(hexOf(output), "95f8a5e5dd31d900");

    std::shared_ptr<IEncryptor> refused;
    // A 1-byte key fails the size check; the factory hands the 2005 up unchanged and leaves
    // refused null.
    QDResult failed = factory.create(keyFromHex("01"), iv, refused, false);
    EXPECT_EQ(failed.getCode(), 2005u);
    EXPECT_EQ(refused, nullptr);
}

}  // namespace
}  // namespace kelcrypto
