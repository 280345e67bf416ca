/*
 * Exercises the OpenSSL encryptor and decryptor with AES-128-CBC and a published key, IV and
 * block. It covers the padding choice kept across IV restarts, an OpenSSL failure logged with its
 * error lines, and a one-block round trip. The fixture captures log records for the length of each
 * test.
 */
#include "qdrt/crypto/QDOpensslEncryptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/crypto/QDOpensslDecryptor.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {
namespace openssl {
namespace {

using testing::blockFromHex;
using testing::hexOf;
using testing::keyFromHex;

// NIST SP 800-38A, F.2.1: CBC-AES128, first block.
const char kCbcKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kCbcIv[] = "000102030405060708090a0b0c0d0e0f";
const char kCbcPlaintext[] = "6bc1bee22e409f96e93d7e117393172a";
const char kCbcCiphertext[] = "7649abac8119b246cee98e9b12e9197d";

class QDOpensslEncryptorTest : public ::testing::Test {
protected:
    // The capture is attached before each test and detached after it, so records from one test
    // never show up in another.
    void SetUp() override { mLog.attach(); }
    void TearDown() override { mLog.detach(); }

    QDLogCapture mLog;
};

// Runs one encrypt or decrypt call, given as a member pointer, over hex input; it returns the
// call's code and hands back the output as hex.
template <class Cipher>
QDResultCode runCipher(Cipher& cipher, QDResultCode (Cipher::*operation)(QDMemReader&, QDMemWriter&),
                       const std::string& inputHex, std::string& outputHex) {
    QDMemBlock input = blockFromHex(inputHex);
    QDMemReader reader(input);
    QDMemBlock output;
    QDMemWriter writer(output);
    QDResultCode code = (cipher.*operation)(reader, writer);
    outputHex = hexOf(output);
    return code;
}

// The padding choice holds for the whole life of the object, restarts included.
TEST_F(QDOpensslEncryptorTest, PaddingChoiceSurvivesSetIv) {
    QDMemBlock ivBytes = blockFromHex(kCbcIv);
    for (bool padding : {false, true}) {
        SCOPED_TRACE(padding ? "padding" : "no padding");
        QDMemReader iv(ivBytes);
        std::shared_ptr<IEncryptor> encryptor;
        ASSERT_EQ(QDOpensslEncryptor::create(keyFromHex(kCbcKey), iv, EVP_aes_128_cbc(), padding, encryptor)
                      .getCode(),
                  2000u);
        EXPECT_EQ(encryptor->blockSizeBytes(), 16u);
        // The second round follows a setIv with the same IV, so it must give the same bytes as the
        // first. A lost padding choice or leftover chain state would change them.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "as created" : "after setIv");
            std::string ciphertext;
            ASSERT_EQ(runCipher(*encryptor, &IEncryptor::encrypt, kCbcPlaintext, ciphertext), 2000u);
            // The first 32 hex characters are the single ciphertext block, with or without
            // padding.
            EXPECT_EQ(ciphertext.substr(0, 32), kCbcCiphertext);
            // A padded message of one whole block gains a block of padding.
            EXPECT_EQ(ciphertext.size(), padding ? 64u : 32u);
            QDMemReader again(ivBytes);
            ASSERT_EQ(encryptor->setIv(again).getCode(), 2000u);
        }
    }
}

// A failure inside OpenSSL comes back as its code, after the full result with OpenSSL's error lines
// has been logged.
TEST_F(QDOpensslEncryptorTest, OpensslFailureIsLoggedWithItsErrorLines) {
    QDMemBlock ivBytes = blockFromHex(kCbcIv);
    QDMemReader iv(ivBytes);
    std::shared_ptr<IDecryptor> decryptor;
    ASSERT_EQ(
        QDOpensslDecryptor::create(keyFromHex(kCbcKey), iv, EVP_aes_128_cbc(), true, decryptor).getCode(),
        2000u);
    std::string plaintext;
    // The unpadded ciphertext does not end in valid padding.
    EXPECT_EQ(runCipher(*decryptor, &IDecryptor::decrypt, kCbcCiphertext, plaintext), 2001u);
    std::vector<QDLogCapture::Record> records = mLog.records();
    ASSERT_FALSE(records.empty());
    const QDLogCapture::Record& record = records.back();
    // Only the last record is checked. It must start with code 2001 and its name, followed by an
    // OpenSSL error line and the place in opensslcipher.cpp.
    EXPECT_EQ(record.level, 3);
    EXPECT_EQ(record.message.rfind("(2001) \"QDError::eSomeError\"\n\tOpenSSL error code ", 0), 0u)
        << record.message;
    EXPECT_NE(record.message.find("\n\tError occurred at , opensslcipher.cpp:"), std::string::npos)
        << record.message;
}

TEST_F(QDOpensslEncryptorTest, InputOfOneBlockDecryptsBack) {
    QDMemBlock ivBytes = blockFromHex(kCbcIv);
    QDMemReader iv(ivBytes);
    std::shared_ptr<IDecryptor> decryptor;
    // Without padding, the single ciphertext block decrypts to exactly the plaintext block, with
    // nothing stripped.
    ASSERT_EQ(
        QDOpensslDecryptor::create(keyFromHex(kCbcKey), iv, EVP_aes_128_cbc(), false, decryptor).getCode(),
        2000u);
    std::string plaintext;
    ASSERT_EQ(runCipher(*decryptor, &IDecryptor::decrypt, kCbcCiphertext, plaintext), 2000u);
    EXPECT_EQ(plaintext, kCbcPlaintext);
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
