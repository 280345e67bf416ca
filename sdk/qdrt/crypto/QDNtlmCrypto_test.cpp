/*
 * Checks QDNtlmCrypto against known values: the bit spreading of expandDesKey, a known NTLMv1 DESL
 * result and a standard HMAC-MD5 test vector. It also checks the size refusals of each method.
 */
#include "qdrt/crypto/QDNtlmCrypto.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/QDDes56EcbLocalEncryptor.h"
#include "qdrt/crypto/QDEncryptorFactory.h"
#include "qdrt/crypto/QDHmacMd5Local.h"
#include "qdrt/crypto/QDSignerFactory.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/crypto/testing/NtlmTestSupport.h"
#include "qdrt/memory/QDMemBlock.h"

namespace kelcrypto {
namespace {

using testing::blockFromHex;
using testing::hexOf;
using testing::isCheckFailure;

class QDNtlmCryptoTest : public ::testing::Test {
protected:
    QDNtlmCrypto crypto{std::make_shared<QDEncryptorFactory<QDDes56EcbLocalEncryptor>>(),
                        std::make_shared<openssl::QDSignerFactory<QDHmacMd5Local>>()};
};

TEST_F(QDNtlmCryptoTest, ExpandDesKeySpreadsSevenBitGroups) {
    struct Case {
        const char* keyBits;
        const char* desKey;
    };
    // All-ff input gives fe in every byte, since the parity bit stays 0. A leading 80 keeps its
    // top bit in byte 0. The last input bit lands at bit 1 of byte 7, giving 02.
    const std::vector<Case> cases = {
        {"00000000000000", "0000000000000000"}, {"ffffffffffffff", "fefefefefefefefe"},
        {"80000000000000", "8000000000000000"}, {"00000000000001", "0000000000000002"},
        {"a4f49c406510bd", "a47a26880628427a"},  // the first third of the example NT hash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyBits);
        // Twelve 0x5a bytes before the call show that the result is exactly eight bytes, with the
        // old content gone.
        QDMemBlock desKey = testing::repeatedBytes(0x5a, 12);
        ASSERT_EQ(QDNtlmCrypto::expandDesKey(blockFromHex(c.keyBits), desKey).getCode(), 2000u);
        EXPECT_EQ(hexOf(desKey), c.desKey);
    }
}

TEST_F(QDNtlmCryptoTest, DeslMatchesTheNtlmV1Example) {
    QDMemBlock ntHash = blockFromHex("a4f49c406510bdcab6824ee7c30fd852");
    ntHash.setSecure(true);
    QDMemBlock response;
    // A 16-byte hash and an 8-byte server challenge give 24 bytes, three 8-byte DES blocks.
    ASSERT_EQ(crypto.desl(ntHash, blockFromHex("0123456789abcdef"), response).getCode(), 2000u);
    EXPECT_EQ(hexOf(response), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
}

TEST_F(QDNtlmCryptoTest, HmacMd5MatchesTheRfcExample) {
    QDMemBlock mac;
    ASSERT_EQ(
        crypto.hmacMd5(testing::repeatedBytes(0x0b, 16), testing::blockFromText("Hi There"), mac).getCode(),
        2000u);
    // Sixteen 0x0b bytes as the key over the text Hi There, a standard HMAC-MD5 test vector.
    EXPECT_EQ(hexOf(mac), "9294727a3638bb1c13f48ef8158bfc9d");
}

TEST_F(QDNtlmCryptoTest, RefusesWrongSizes) {
    QDMemBlock output;
    // Each size check fires before any work is done, and its result names the condition and the
    // crypto source file.
    EXPECT_TRUE(
        isCheckFailure(crypto.desl(testing::repeatedBytes(1, 15), testing::repeatedBytes(2, 8), output), 2005,
                       "keyMatl.getSize() == 16", "qdntlmcrypto.cpp"));
    EXPECT_TRUE(
        isCheckFailure(crypto.desl(testing::repeatedBytes(1, 16), testing::repeatedBytes(2, 9), output), 2005,
                       "plaintext.getSize() == 8", "qdntlmcrypto.cpp"));
    EXPECT_TRUE(isCheckFailure(QDNtlmCrypto::expandDesKey(testing::repeatedBytes(1, 8), output), 2005,
                               "keyMatl.getSize() == 7", "qdntlmcrypto.cpp"));
    // The HMAC-MD5 signer's own minimum key size, handed up.
    EXPECT_EQ(crypto.hmacMd5(testing::repeatedBytes(1, 15), testing::repeatedBytes(2, 8), output).getCode(),
              2005u);
}

}  // namespace
}  // namespace kelcrypto
