/*
 * Checks the AES-128-CFB8 encryptor and decryptor against a published vector in both directions.
 * It also covers their reported sizes, empty input, restarting with setIv, and the exact messages
 * of the key and IV checks. A log capture is attached around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "qdrt/crypto/IDecryptor.h"
#include "qdrt/crypto/IEncryptor.h"
#include "qdrt/crypto/QDAes128Cfb8Decryptor.h"
#include "qdrt/crypto/QDAes128Cfb8Encryptor.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {
namespace openssl {
namespace {

using testing::blockFromHex;
using testing::hexOf;
using testing::isCheckFailure;
using testing::keyFromHex;

// NIST SP 800-38A, F.3.7 and F.3.8: CFB8-AES128.
const char kKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kIv[] = "000102030405060708090a0b0c0d0e0f";
// The plaintext is eighteen bytes, which is not a multiple of 16. CFB8 handles this because its
// block size is 1, so the padding choice adds nothing and ciphertext and plaintext have equal
// length.
const char kPlaintext[] = "6bc1bee22e409f96e93d7e117393172aae2d";
const char kCiphertext[] = "3b79424c9c0dd436bace9e0ed4586a4f32b9";

class QDAes128Cfb8Test : public ::testing::Test {
protected:
    void SetUp() override { mLog.attach(); }
    void TearDown() override { mLog.detach(); }

    static std::shared_ptr<IEncryptor> makeEncryptor() {
        QDMemBlock ivBytes = blockFromHex(kIv);
        QDMemReader iv(ivBytes);
        std::shared_ptr<IEncryptor> encryptor;
        QDResult created = QDAes128Cfb8Encryptor::create(keyFromHex(kKey), iv, encryptor, true);
        EXPECT_EQ(created.getCode(), 2000u) << created.getText();
        // create reads the IV without advancing the reader, so all 16 bytes are still available.
        EXPECT_EQ(iv.getAvailable(), 16u);
        return encryptor;
    }

    static std::shared_ptr<IDecryptor> makeDecryptor() {
        QDMemBlock ivBytes = blockFromHex(kIv);
        QDMemReader iv(ivBytes);
        std::shared_ptr<IDecryptor> decryptor;
        QDResult created = QDAes128Cfb8Decryptor::create(keyFromHex(kKey), iv, decryptor, true);
        EXPECT_EQ(created.getCode(), 2000u) << created.getText();
        return decryptor;
    }

    template <class Cipher, class Run>
    static std::string run(Cipher& cipher, const std::string& inputHex, Run operation) {
        QDMemBlock input = blockFromHex(inputHex);
        QDMemReader reader(input);
        QDMemBlock output;
        QDMemWriter writer(output);
        EXPECT_EQ((cipher.*operation)(reader, writer), 2000u);
        EXPECT_EQ(reader.getAvailable(), 0u);
        return hexOf(output);
    }

    QDLogCapture mLog;
};

// Encrypting the vector's plaintext must give its ciphertext exactly, and decrypting that
// ciphertext must give the plaintext back.
TEST_F(QDAes128Cfb8Test, Sp80038aVectorBothWays) {
    std::shared_ptr<IEncryptor> encryptor = makeEncryptor();
    std::shared_ptr<IDecryptor> decryptor = makeDecryptor();
    ASSERT_NE(encryptor, nullptr);
    ASSERT_NE(decryptor, nullptr);
    EXPECT_EQ(run(*encryptor, kPlaintext, &IEncryptor::encrypt), kCiphertext);
    EXPECT_EQ(run(*decryptor, kCiphertext, &IDecryptor::decrypt), kPlaintext);
}

TEST_F(QDAes128Cfb8Test, SizesAndEmptyInput) {
    std::shared_ptr<IEncryptor> encryptor = makeEncryptor();
    ASSERT_NE(encryptor, nullptr);
    // CFB8 reports a block size of 1, and the static getters must agree with the instance.
    EXPECT_EQ(encryptor->keyLengthBytes(), 16u);
    EXPECT_EQ(encryptor->ivSizeBytes(), 16u);
    EXPECT_EQ(encryptor->blockSizeBytes(), 1u);
    EXPECT_EQ(QDAes128Cfb8Encryptor::getKeyLength(), 16u);
    EXPECT_EQ(QDAes128Cfb8Encryptor::getIvLength(), 16u);
    EXPECT_EQ(QDAes128Cfb8Decryptor::getKeyLength(), 16u);
    EXPECT_EQ(QDAes128Cfb8Decryptor::getIvLength(), 16u);
    // Empty input still runs update and final, answers 2000 and yields no bytes.
    EXPECT_EQ(run(*encryptor, "", &IEncryptor::encrypt), "");
}

// setIv restarts the stream: the same IV gives the same ciphertext again.
TEST_F(QDAes128Cfb8Test, SetIvRestartsTheCipher) {
    std::shared_ptr<IEncryptor> encryptor = makeEncryptor();
    ASSERT_NE(encryptor, nullptr);
    std::string first = run(*encryptor, kPlaintext, &IEncryptor::encrypt);
    QDMemBlock ivBytes = blockFromHex(kIv);
    QDMemReader iv(ivBytes);
    ASSERT_EQ(encryptor->setIv(iv).getCode(), 2000u);
    EXPECT_EQ(run(*encryptor, kPlaintext, &IEncryptor::encrypt), first);

    // A 2-byte IV is refused. The message uses the encryptor's lowercase 'iv' and names the cipher
    // engine's file, where the check lives.
    QDMemBlock shortIv = blockFromHex("0001");
    QDMemReader shortReader(shortIv);
    EXPECT_TRUE(isCheckFailure(encryptor->setIv(shortReader), "(iv.getAvailable() == _ivSizeBytes)",
                               "opensslcipher.cpp", "Invalid iv size: Expected <16>. Actual <2>."));
}

TEST_F(QDAes128Cfb8Test, KeyAndIvChecks) {
    const std::string kGoodIv = kIv;
    struct Case {
        const char* name;
        bool encrypt;
        std::shared_ptr<IKey> key;
        std::string iv;
        const char* check;
        const char* detail;
    };
    // Each case must fail in create and leave the output pointer null. The check text, file and
    // detail pin down which check fired and with which numbers.
    const Case kCases[] = {
        {"15-byte key", true, keyFromHex("2b7e151628aed2a6abf7158809cf4f"), kGoodIv,
         "(key->sizeBytes() == keyLengthBytes())", "Invalid key size: Expected <16>. Actual <15>."},
        {"17-byte IV, encryptor", true, keyFromHex(kKey), kGoodIv + "10",
         "(iv.getAvailable() == _ivSizeBytes)", "Invalid iv size: Expected <16>. Actual <17>."},
        {"17-byte IV, decryptor", false, keyFromHex(kKey), kGoodIv + "10",
         "(iv.getAvailable() == _ivSizeBytes)", "Invalid IV size: Expected <16>. Actual <17>."},
        {"key not symmetric", false, std::make_shared<testing::ForeignKey>(), kGoodIv,
         "(key->type() == IKey::eSymmetric)", "Invalid key type: Expected <0>. Actual <1>."},
    };
    // The two IV cases differ only in direction, so the 'iv' or 'IV' wording shows which class ran
    // the check.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QDMemBlock ivBytes = blockFromHex(c.iv);
        QDMemReader iv(ivBytes);
        QDResult created;
        if (c.encrypt) {
            std::shared_ptr<IEncryptor> encryptor;
            created = QDAes128Cfb8Encryptor::create(c.key, iv, encryptor, true);
            EXPECT_EQ(encryptor, nullptr);
        } else {
            std::shared_ptr<IDecryptor> decryptor;
            created = QDAes128Cfb8Decryptor::create(c.key, iv, decryptor, true);
            EXPECT_EQ(decryptor, nullptr);
        }
        EXPECT_TRUE(isCheckFailure(created, c.check, "opensslcipher.cpp", c.detail));
    }
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
