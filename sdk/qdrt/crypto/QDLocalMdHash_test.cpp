/*
 * Tests the local MD4 and MD5 through IHash: the RFC test messages digested in one call, and the
 * same 80-byte message fed in pieces around the 64-byte block size. Also covered are final with no
 * input and where it writes, the reported sizes, and the per-call input limit of 2^28 − 1 bytes,
 * which runs only when QD_LONG_TESTS is set.
 */
#include "qdrt/crypto/QDLocalMdHash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qdrt/crypto/QDMd4Local.h"
#include "qdrt/crypto/QDMd5Local.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {
namespace {

using testing::blockFromText;
using testing::hexOf;

using CreateHash = QDResult (*)(std::shared_ptr<IHash>&);

// Pairs a display name with the create function, so that each case can make a fresh object.
struct Algorithm {
    const char* name;
    CreateHash create;
};

const Algorithm kMd4{"MD4", &QDMd4Local::create};
const Algorithm kMd5{"MD5", &QDMd5Local::create};

// Yields null when create fails, after recording the failure; callers assert on the pointer.
std::shared_ptr<IHash> makeHash(const Algorithm& algorithm) {
    std::shared_ptr<IHash> hash;
    QDResult created = algorithm.create(hash);
    EXPECT_EQ(created.getCode(), 2000u) << created.getText();
    return hash;
}

// Digests message with one hash call, which is update then final, and checks that update consumed
// the whole reader; returns the digest as hex.
std::string digestOf(IHash& hash, const std::string& message) {
    QDMemBlock input = blockFromText(message);
    QDMemReader reader(input);
    QDMemBlock digest;
    QDMemWriter writer(digest);
    EXPECT_EQ(hash.hash(reader, writer), 2000u);
    EXPECT_EQ(reader.getAvailable(), 0u);
    return hexOf(digest);
}

// The test suites of RFC 1320 and RFC 1321, appendix A.5.
TEST(QDLocalMdHash, PublishedTestSuites) {
    struct Case {
        const Algorithm& algorithm;
        const char* message;
        const char* digest;
    };
    const std::string kAlphanumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string kDigits =
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    const Case kCases[] = {
        {kMd4, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {kMd4, "a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {kMd4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {kMd4, "message digest", "d9130a8164549fe818874806e1c7014b"},
        {kMd4, "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {kMd4, kAlphanumeric.c_str(), "043f8582f241db351ce627e153e7f0e4"},
        {kMd4, kDigits.c_str(), "e33b4ddc9c38f2199c3e7b164fcc0536"},
        {kMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {kMd5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {kMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {kMd5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {kMd5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {kMd5, kAlphanumeric.c_str(), "d174ab98d277d9f5a5611c2c9f419d9f"},
        {kMd5, kDigits.c_str(), "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // A new object for each case, so no case relies on reuse; reuse is tested separately.
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.algorithm.name) + " of \"" + c.message + "\"");
        std::shared_ptr<IHash> hash = makeHash(c.algorithm);
        ASSERT_NE(hash, nullptr);
        EXPECT_EQ(digestOf(*hash, c.message), c.digest);
    }
}

// Pieces that straddle the 64-byte blocks must give the digest of the whole message, and final must
// leave the object ready for the next message.
TEST(QDLocalMdHash, IncrementalPiecesAndReuse) {
    const std::string kDigits =
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    for (const Algorithm* algorithm : {&kMd4, &kMd5}) {
        std::shared_ptr<IHash> hash = makeHash(*algorithm);
        ASSERT_NE(hash, nullptr);
        // Computed with hash, which ends in final, so the piece loops below also check that final
        // leaves the object ready for a new message.
        std::string whole = digestOf(*hash, kDigits);
        // These sizes sit around the 64-byte block: 80 bytes in pieces of 63 are 63 then 17, in
        // pieces of 65 are 65 then 15, and pieces of 1 and 7 make many partial blocks.
        for (size_t piece : {1u, 7u, 63u, 64u, 65u}) {
            SCOPED_TRACE(std::string(algorithm->name) + " in pieces of " + std::to_string(piece));
            // substr clips the last piece to what remains.
            for (size_t at = 0; at < kDigits.size(); at += piece) {
                QDMemBlock input = blockFromText(kDigits.substr(at, piece));
                QDMemReader reader(input);
                ASSERT_EQ(hash->update(reader), 2000u);
            }
            QDMemBlock digest;
            QDMemWriter writer(digest);
            ASSERT_EQ(hash->final(writer), 2000u);
            EXPECT_EQ(hexOf(digest), whole);
        }
    }
}

TEST(QDLocalMdHash, FinalWithoutInputIsTheEmptyDigestAndAppendsAtTheWriter) {
    std::shared_ptr<IHash> hash = makeHash(kMd5);
    ASSERT_NE(hash, nullptr);
    QDMemBlock digests = blockFromText("xy");
    QDMemWriter writer(digests, 0, 0);
    // Position 1 keeps the first byte, 'x', and the digests go after it.
    ASSERT_EQ(writer.setPosition(1), 2000u);
    ASSERT_EQ(hash->final(writer), 2000u);
    // No input comes before the second final either, so it writes the empty digest again right
    // after the first.
    ASSERT_EQ(hash->final(writer), 2000u);
    // One byte kept, then two digests of the empty message; the block ends where they end.
    EXPECT_EQ(hexOf(digests), "78d41d8cd98f00b204e9800998ecf8427ed41d8cd98f00b204e9800998ecf8427e");
    // 1 kept byte plus two 16-byte digests; the 'y' was overwritten by the first digest.
    EXPECT_EQ(writer.getAbsolutePosition(), 33u);
}

TEST(QDLocalMdHash, SizesAndStaticDigestSize) {
    std::shared_ptr<IHash> md4 = makeHash(kMd4);
    std::shared_ptr<IHash> md5 = makeHash(kMd5);
    ASSERT_NE(md4, nullptr);
    ASSERT_NE(md5, nullptr);
    EXPECT_EQ(md4->digestSizeBytes(), 16u);
    EXPECT_EQ(md4->blockSizeBytes(), 64u);
    EXPECT_EQ(md5->digestSizeBytes(), 16u);
    EXPECT_EQ(md5->blockSizeBytes(), 64u);
    // Static, so the digest size is known without an object.
    EXPECT_EQ(QDMd4Local::getDigestSize(), 16u);
    EXPECT_EQ(QDMd5Local::getDigestSize(), 16u);
}

// 2^28 bytes: one past the limit of a single call. Allocates 256 MiB, so it runs only when asked for
// with QD_LONG_TESTS=1.
TEST(QDLocalMdHash, InputLimitOfOneCall) {
    // Only the presence of the variable is checked; any value turns the test on.
    if (std::getenv("QD_LONG_TESTS") == nullptr) {
        GTEST_SKIP() << "set QD_LONG_TESTS=1 to run";
    }
    QDLogCapture log;
    log.attach();
    std::shared_ptr<IHash> hash = makeHash(kMd5);
    ASSERT_NE(hash, nullptr);
    QDMemBlock input;
    // 2^28 = 268435456 bytes, one more than the 268435455 that the message names as the maximum.
    ASSERT_EQ(input.setSize(size_t{1} << 28), 2000u);

    QDMemReader tooLarge(input);
    EXPECT_EQ(hash->update(tooLarge), 2005u);
    // A refused call leaves the reader where it was.
    EXPECT_EQ(tooLarge.getAvailable(), size_t{1} << 28);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_NE(log.messages().back().find("Input is too large: Max allowed <268435455>. Actual <268435456>."),
              std::string::npos);

    // A reader over the first 2^28 − 1 bytes, exactly the maximum, is accepted and drained.
    QDMemReader largest(input, 0, (size_t{1} << 28) - 1);
    EXPECT_EQ(hash->update(largest), 2000u);
    EXPECT_EQ(largest.getAvailable(), 0u);
}

}  // namespace
}  // namespace kelcrypto
