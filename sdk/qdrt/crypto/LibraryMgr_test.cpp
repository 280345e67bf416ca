/*
 * Tests the OpenSSL manager: the single started manager from getInstance, the private state
 * machine reached through LibraryMgrTestPeer, the debug lines of start and take-down, the cut
 * version text, and how services behave while a ScopedStoppedManager is held.
 */
#include "qdrt/crypto/LibraryMgr.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <string>
#include <vector>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/crypto/IBigInt.h"
#include "qdrt/crypto/IEncryptor.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/IRng.h"
#include "qdrt/crypto/QDAes128Cfb8Decryptor.h"
#include "qdrt/crypto/QDAes128Cfb8Encryptor.h"
#include "qdrt/crypto/QDBigInt.h"
#include "qdrt/crypto/QDDes56EcbLocalEncryptor.h"
#include "qdrt/crypto/QDOpensslHash.h"
#include "qdrt/crypto/QDRng.h"
#include "qdrt/crypto/QDSha1.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/crypto/testing/LibraryMgrTestPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/strings/QDString.h"

namespace kelcrypto {
namespace openssl {
namespace {

TEST(LibraryMgr, GetInstanceGivesOneStartedManager) {
    std::shared_ptr<ILibraryMgr> first = LibraryMgr::getInstance();
    std::shared_ptr<ILibraryMgr> second = LibraryMgr::getInstance();
    ASSERT_NE(first, nullptr);
    // The first request creates and starts the manager; later requests find it in the registry, so
    // both pointers compare equal.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->isStarted());
}

TEST(LibraryMgr, StateMachine) {
    // A manager other than the process-wide one and not yet started, so these steps leave the
    // shared manager alone.
    std::shared_ptr<LibraryMgr> manager = LibraryMgrTestPeer::makeManager();
    EXPECT_FALSE(manager->isStarted());
    // Taking down a manager that never started does nothing.
    EXPECT_EQ(LibraryMgrTestPeer::shutdownAndCleanup(*manager).getCode(), 2000u);
    EXPECT_FALSE(manager->isStarted());

    // Only this first start calls OPENSSL_init_crypto; the repeat below takes the early return and
    // gives 2000 with no library call.
    EXPECT_EQ(LibraryMgrTestPeer::initializeAndStart(*manager).getCode(), 2000u);
    EXPECT_TRUE(manager->isStarted());
    EXPECT_EQ(LibraryMgrTestPeer::initializeAndStart(*manager).getCode(), 2000u);
    EXPECT_TRUE(manager->isStarted());

    EXPECT_EQ(LibraryMgrTestPeer::shutdownAndCleanup(*manager).getCode(), 2000u);
    // Clean-up only sets _cleanedUp, and isStarted needs started and not cleaned up, so it turns
    // false while libcrypto stays initialised.
    EXPECT_FALSE(manager->isStarted());
    EXPECT_EQ(LibraryMgrTestPeer::shutdownAndCleanup(*manager).getCode(), 2000u);
    // A manager that has been cleaned up never starts again.
    EXPECT_EQ(LibraryMgrTestPeer::initializeAndStart(*manager).getCode(), 2000u);
    // The start above returned early because _cleanedUp is set, so _started stays true yet
    // isStarted stays false.
    EXPECT_FALSE(manager->isStarted());
}

TEST(LibraryMgr, StartAndTakeDownAreLoggedForDebugging) {
    QDLogCapture log;
    log.attach();
    std::shared_ptr<LibraryMgr> manager = LibraryMgrTestPeer::makeManager();
    (void)LibraryMgrTestPeer::initializeAndStart(*manager);
    // Dropping the last reference runs the destructor, whose _shutdownAndCleanup writes the second
    // debug line.
    manager.reset();
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"QDResult kelcrypto::openssl::LibraryMgr::_initializeAndStart()",
                                        "QDResult kelcrypto::openssl::LibraryMgr::_shutdownAndCleanup()"}));
}

TEST(LibraryMgr, VersionIsTheStartOfOpensslsText) {
    QDString version;
    ASSERT_EQ(LibraryMgr::getVersion(version).getCode(), 2000u);
    std::string full = OpenSSL_version(OPENSSL_VERSION);
    // getVersion keeps at most 20 characters; substr likewise gives the whole text when it is
    // shorter.
    EXPECT_EQ(version.toStdString(), full.substr(0, 20));
}

// Without a started manager no service touches OpenSSL: factories answer 2021, and what cannot
// answer a result (constructors, size queries) fails its requirement.
class ServicesWithoutStartedManager : public ::testing::Test {
protected:
    void SetUp() override { mLog.attach(); }
    void TearDown() override { mLog.detach(); }

    QDLogCapture mLog;
    LibraryMgrTestPeer::ScopedStoppedManager mStopped;
};

TEST_F(ServicesWithoutStartedManager, FactoriesAnswerPreconditionFailed) {
    QDMemBlock ivBytes = testing::repeatedBytes(0, 16);
    std::shared_ptr<IKey> key = testing::keyFrom(testing::repeatedBytes(1, 16));
    std::shared_ptr<IHash> hash;
    std::shared_ptr<IRng> rng;
    std::shared_ptr<IEncryptor> encryptor;
    std::shared_ptr<IDecryptor> decryptor;
    std::shared_ptr<IBigInt> number;
    QDMemReader iv(ivBytes);
    QDMemReader seed(ivBytes);
    struct Case {
        const char* name;
        QDResult result;
    };
    // Each factory runs while the array is built, so every call is made before any check.
    const Case kCases[] = {
        {"QDSha1", QDSha1::create(hash)},
        {"QDOpensslHash", QDOpensslHash::create(EVP_sha1(), hash)},
        {"QDRng", QDRng::create(rng)},
        {"QDRng with a seed", QDRng::create(seed, rng)},
        {"QDAes128Cfb8Encryptor", QDAes128Cfb8Encryptor::create(key, iv, encryptor, true)},
        {"QDAes128Cfb8Decryptor", QDAes128Cfb8Decryptor::create(key, iv, decryptor, true)},
        {"QDBigInt", QDBigInt::create(number)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.getCode(), 2021u);
        // Only the prefix is checked: with no function text the location begins with ", ", and the
        // file and line after it vary.
        EXPECT_EQ(std::string(c.result.getText()).rfind("Error returned at , ", 0), 0u) << c.result.getText();
    }
    // Each out pointer stays empty, as a failing factory leaves out as it was.
    EXPECT_EQ(hash, nullptr);
    EXPECT_EQ(rng, nullptr);
    EXPECT_EQ(encryptor, nullptr);
    EXPECT_EQ(decryptor, nullptr);
    EXPECT_EQ(number, nullptr);
    // The seeded QDRng was refused before reading, so all 16 seed bytes remain available.
    EXPECT_EQ(seed.getAvailable(), 16u);
}

TEST_F(ServicesWithoutStartedManager, RequirementsFail) {
    QDMemBlock noIv;
    QDMemReader iv(noIv);
    std::shared_ptr<IEncryptor> des;
    // These calls cannot return a result, so the missing manager shows as a thrown
    // QDRequireException instead.
    EXPECT_THROW(QDAes128Cfb8Encryptor::getKeyLength(), QDRequireException);
    EXPECT_THROW(QDAes128Cfb8Decryptor::getIvLength(), QDRequireException);
    EXPECT_THROW(QDSha1::getDigestSize(), QDRequireException);
    EXPECT_THROW(QDDes56EcbLocalEncryptor::getKeyLength(), QDRequireException);
    EXPECT_THROW(
        (void)QDDes56EcbLocalEncryptor::create(testing::keyFromHex("0123456789abcdef"), iv, des, true),
        QDRequireException);
    // des stays empty because create throws before filling it.
    EXPECT_EQ(des, nullptr);
    std::vector<QDLogCapture::Record> records = mLog.records();
    ASSERT_FALSE(records.empty());
    // The last record is the failed requirement's, at level 6, with the same location form that
    // has no function text.
    EXPECT_EQ(records.back().level, 6);
    EXPECT_EQ(records.back().message.rfind("Assertion failure at , ", 0), 0u) << records.back().message;
}

// A service made while the manager was started keeps that manager: it works on whatever the
// process-wide one is now.
TEST(LibraryMgr, ServicesHoldTheirManager) {
    std::shared_ptr<IRng> rng;
    ASSERT_EQ(QDRng::create(rng).getCode(), 2000u);
    LibraryMgrTestPeer::ScopedStoppedManager stopped;
    uint32_t value = 0;
    // Success here shows the service checks the manager it stored when made, not whatever
    // getInstance would answer now.
    EXPECT_EQ(rng->generateUInt32(value).getCode(), 2000u);
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
