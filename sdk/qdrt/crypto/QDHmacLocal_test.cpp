/*
 * Checks QDHmacLocal against the RFC 2202 HMAC-MD5 answers, and verify's answers for the right
 * MAC, an altered one and wrongly sized ones. It also covers the key checks, the long-key rule and
 * signer creation through QDSignerFactory. Every signer or verifier is made fresh for each case,
 * since one object serves a single MAC. macOf signs a whole block and also expects the data reader
 * to be drained.
 */
#include "qdrt/crypto/QDHmacLocal.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/QDHmacMd5Local.h"
#include "qdrt/crypto/QDMd5Local.h"
#include "qdrt/crypto/QDSignerFactory.h"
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
using testing::keyFrom;
using testing::repeatedBytes;

// A new MD5 hash for each HMAC, since the HMAC drives the hash's state.
std::shared_ptr<IHash> makeMd5() {
    std::shared_ptr<IHash> md5;
    EXPECT_EQ(QDMd5Local::create(md5).getCode(), 2000u);
    return md5;
}

std::string macOf(ISigner& signer, const QDMemBlock& data) {
    QDMemReader reader(data);
    QDMemBlock mac;
    QDMemWriter writer(mac);
    EXPECT_EQ(signer.sign(reader, writer), 2000u);
    // sign consumes every available byte of the data.
    EXPECT_EQ(reader.getAvailable(), 0u);
    return hexOf(mac);
}

class QDHmacLocalTest : public ::testing::Test {
protected:
    void SetUp() override { mLog.attach(); }
    void TearDown() override { mLog.detach(); }

    QDLogCapture mLog;
};

// RFC 2202, section 2. Case 2's key is 4 bytes, below HMAC-MD5's minimum of 16, so it goes through
// QDHmacLocal with no minimum.
TEST_F(QDHmacLocalTest, Rfc2202HmacMd5) {
    struct Case {
        const char* name;
        QDMemBlock key;
        QDMemBlock data;
        const char* mac;
    };
    const Case kCases[] = {
        {"case 1", repeatedBytes(0x0b, 16), blockFromText("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
        {"case 2", blockFromText("Jefe"), blockFromText("what do ya want for nothing?"),
         "750c783e6ab0b503eaa86e310a5db738"},
        {"case 3", repeatedBytes(0xaa, 16), repeatedBytes(0xdd, 50), "56be34521d144c88dbb8c733f0e8b3f6"},
        {"case 4", blockFromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
         repeatedBytes(0xcd, 50), "697eaf0aca3a3aea3a75164746ffaa79"},
        {"case 5", repeatedBytes(0x0c, 16), blockFromText("Test With Truncation"),
         "56461ef2342edc00f9bab995690efd4c"},
        {"case 6", repeatedBytes(0xaa, 80),
         blockFromText("Test Using Larger Than Block-Size Key - Hash Key First"),
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {"case 7", repeatedBytes(0xaa, 80),
         blockFromText("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ISigner> signer;
        // Keys of 16 bytes or more go through HMAC-MD5's creator; shorter ones bypass its minimum
        // by passing 0 to QDHmacLocal directly.
        QDResult created = c.key.getSize() >= 16 ? QDHmacMd5Local::create(keyFrom(c.key), signer)
                                                 : QDHmacLocal::create(keyFrom(c.key), makeMd5(), 0, signer);
        ASSERT_EQ(created.getCode(), 2000u) << created.getText();
        EXPECT_EQ(signer->macSizeBytes(), 16u);
        // MD5's 16-byte digest and 64-byte block, taken from the hash at initialize.
        EXPECT_EQ(signer->blockSizeBytes(), 64u);
        EXPECT_EQ(signer->auxSizeBytes(), 0u);
        EXPECT_EQ(macOf(*signer, c.data), c.mac);
    }
}

TEST_F(QDHmacLocalTest, VerifyAcceptsTheMacAndRefusesAlteredOrShortOnes) {
    const QDMemBlock kKey = repeatedBytes(0x0b, 16);
    const QDMemBlock kData = blockFromText("Hi There");
    struct Case {
        const char* name;
        QDMemBlock mac;
        QDResultCode code;
    };
    const Case kCases[] = {
        {"the MAC", blockFromHex("9294727a3638bb1c13f48ef8158bfc9d"), 2000},
        {"one byte altered", blockFromHex("9294727a3638bb1c13f48ef8158bfc9e"), 2022},
        {"one byte short", blockFromHex("9294727a3638bb1c13f48ef8158bfc"), 2005},
        {"one byte long", blockFromHex("9294727a3638bb1c13f48ef8158bfc9d00"), 2005},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<IVerifier> verifier;
        // A new verifier per case, because each one can verify only once from its freshly fed
        // inner pad.
        ASSERT_EQ(QDHmacMd5Local::create(keyFrom(kKey), verifier).getCode(), 2000u);
        QDMemReader data(kData);
        QDMemReader mac(c.mac);
        EXPECT_EQ(verifier->verify(data, mac), c.code);
    }
}

TEST_F(QDHmacLocalTest, KeyChecks) {
    struct Case {
        const char* name;
        std::shared_ptr<IKey> key;
        const char* check;
        const char* detail;
    };
    // One byte below HMAC-MD5's 16-byte minimum.
    const Case kCases[] = {
        {"a 15-byte key", keyFrom(repeatedBytes(0x01, 15)), "key->sizeBytes() >= minKeySizeBytes",
         "Key size does not meet minimum size: Expected <16>. Actual <15>."},
        {"a key that is not symmetric", std::make_shared<testing::ForeignKey>(),
         "key->type() == IKey::eSymmetric", "Invalid key type: Expected <0>. Actual <1>."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ISigner> signer;
        QDResult created = QDHmacMd5Local::create(c.key, signer);
        EXPECT_EQ(created.getCode(), 2005u);
        EXPECT_EQ(signer, nullptr);
        // The failed check is located in qdhmaclocal.cpp even though creation went through
        // QDHmacMd5Local, because initialize performs it.
        EXPECT_TRUE(isCheckFailure(created, c.check, "qdhmaclocal.cpp", c.detail));
    }
}

// A key longer than the hash's block is replaced by its digest: the MAC equals the one made with the
// digest as the key.
TEST_F(QDHmacLocalTest, LongKeyIsHashedFirst) {
    // 80 bytes exceed MD5's 64-byte block, so initialize hashes the key first.
    const QDMemBlock kLongKey = repeatedBytes(0xaa, 80);
    QDMemBlock keyDigest;
    {
        std::shared_ptr<IHash> md5 = makeMd5();
        QDMemReader reader(kLongKey);
        QDMemWriter writer(keyDigest);
        // The digest comes from a separate MD5 object, independent of the HMAC under test.
        ASSERT_EQ(md5->hash(reader, writer), 2000u);
    }
    const QDMemBlock kData = blockFromText("Test Using Larger Than Block-Size Key - Hash Key First");
    std::shared_ptr<ISigner> withLongKey;
    std::shared_ptr<ISigner> withDigest;
    ASSERT_EQ(QDHmacMd5Local::create(keyFrom(kLongKey), withLongKey).getCode(), 2000u);
    ASSERT_EQ(QDHmacMd5Local::create(keyFrom(keyDigest), withDigest).getCode(), 2000u);
    EXPECT_EQ(macOf(*withLongKey, kData), macOf(*withDigest, kData));
}

TEST_F(QDHmacLocalTest, SignerFactoryMakesHmacMd5Signers) {
    // The factory lives in the openssl namespace but wraps the local HMAC-MD5 creators.
    openssl::QDSignerFactory<QDHmacMd5Local> factory;
    std::shared_ptr<ISigner> signer;
    ASSERT_EQ(factory.create(keyFrom(repeatedBytes(0x0b, 16)), signer).getCode(), 2000u);
    EXPECT_EQ(macOf(*signer, blockFromText("Hi There")), "9294727a3638bb1c13f48ef8158bfc9d");

    std::shared_ptr<ISigner> refused;
    // A 15-byte key is refused with 2005 and leaves refused null.
    QDResult failed = factory.create(keyFrom(repeatedBytes(0x0b, 15)), refused);
    EXPECT_EQ(failed.getCode(), 2005u);
    EXPECT_EQ(refused, nullptr);
    // The result's text ends with the factory header's location, showing the factory adds its own
    // entry when handing the failure up.
    EXPECT_TRUE(
        std::regex_search(failed.getText(), std::regex("Error returned at , qdsignerfactory\\.h:[0-9]+$")))
        << failed.getText();
}

}  // namespace
}  // namespace kelcrypto
