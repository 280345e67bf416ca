/*
 * Tests the SHA-1 hash through IHash. A fixture creates the hash via QDSha1 with a log capture
 * attached. The tests compare digests, as lower-case hex, with two known values, check the sizes,
 * show that final restarts the message, and show that the underlying wrapper refuses a null hash
 * method.
 */
#include "qdrt/crypto/QDSha1.h"

#include <gtest/gtest.h>

#include <string>

#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/QDOpensslHash.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {
namespace openssl {
namespace {

using testing::blockFromText;
using testing::hexOf;

// FIPS 180: SHA-1 of "abc" and of the empty message.
const char kAbcDigest[] = "a9993e364706816aba3e25717850c26c9cd0d89d";
const char kEmptyDigest[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

class QDSha1Test : public ::testing::Test {
protected:
    void SetUp() override {
        mLog.attach();
        QDResult created = QDSha1::create(mHash);
        ASSERT_EQ(created.getCode(), 2000u) << created.getText();
    }
    void TearDown() override { mLog.detach(); }

    // Ends the current message into a fresh block and answers its hex digits. A failed final is
    // recorded, but whatever was written is still returned.
    std::string finalDigest() {
        QDMemBlock digest;
        QDMemWriter writer(digest);
        EXPECT_EQ(mHash->final(writer), 2000u);
        return hexOf(digest);
    }

    QDLogCapture mLog;
    std::shared_ptr<IHash> mHash;
};

TEST_F(QDSha1Test, PublishedVectorsAndSizes) {
    QDMemBlock abc = blockFromText("abc");
    QDMemReader reader(abc);
    QDMemBlock digest;
    QDMemWriter writer(digest);
    // hash digests all of the reader's available bytes in one call and leaves the reader at its
    // end.
    ASSERT_EQ(mHash->hash(reader, writer), 2000u);
    EXPECT_EQ(hexOf(digest), kAbcDigest);
    EXPECT_EQ(reader.getAvailable(), 0u);

    EXPECT_EQ(mHash->digestSizeBytes(), 20u);
    EXPECT_EQ(mHash->blockSizeBytes(), 64u);
    EXPECT_EQ(QDSha1::getDigestSize(), 20u);
}

// final ends the message: a second final in a row digests the empty message.
TEST_F(QDSha1Test, FinalTwiceGivesTheEmptyDigest) {
    QDMemBlock a = blockFromText("a");
    QDMemBlock bc = blockFromText("bc");
    QDMemReader first(a);
    QDMemReader rest(bc);
    // Updates of "a" and then "bc" must give the same digest as the single message "abc".
    ASSERT_EQ(mHash->update(first), 2000u);
    ASSERT_EQ(mHash->update(rest), 2000u);
    EXPECT_EQ(finalDigest(), kAbcDigest);
    EXPECT_EQ(finalDigest(), kEmptyDigest);
}

TEST_F(QDSha1Test, NullHashMethodIsRefused) {
    std::shared_ptr<IHash> hash;
    QDResult created = QDOpensslHash::create(nullptr, hash);
    EXPECT_EQ(created.getCode(), 2005u);
    EXPECT_EQ(hash, nullptr);
    // The text must start with the check's name and the file; the line number after the colon is
    // not matched.
    EXPECT_EQ(std::string(created.getText())
                  .rfind("Parameter check \"hashMethod\" failed at , qdopensslhash.cpp:", 0),
              0u)
        << created.getText();
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
