/*
 * Tests each way of making a symmetric key: from hex digits, from a reader's available or counted
 * bytes, and from a block. It includes the empty block and the refusals of odd hex and of too
 * large a count. The key's bytes are read back through a downcast to QDSymmetricKey.
 */
#include "qdrt/crypto/QDSymmetricKey.h"

#include <gtest/gtest.h>

#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/strings/QDString.h"

namespace kelcrypto {
namespace {

using testing::blockFromHex;
using testing::hexOf;

// Valid only for keys made by QDSymmetricKey, since the cast is unchecked.
const QDMemBlock& keyBytes(const std::shared_ptr<IKey>& key) {
    return static_cast<const QDSymmetricKey&>(*key).getKeyBlock();
}

TEST(QDSymmetricKey, FromHexDigits) {
    std::shared_ptr<IKey> key;
    ASSERT_EQ(QDSymmetricKey::create(QDString("0a1B"), key).getCode(), 2000u);
    EXPECT_EQ(key->type(), IKey::eSymmetric);
    EXPECT_EQ(key->sizeBytes(), 2u);
    // Upper-case digits are accepted, and hexOf answers lower case, so "0a1B" reads back as
    // "0a1b".
    EXPECT_EQ(hexOf(keyBytes(key)), "0a1b");
    EXPECT_TRUE(keyBytes(key).isSecure());

    std::shared_ptr<IKey> odd;
    QDResult failed = QDSymmetricKey::create(QDString("0a1"), odd);
    EXPECT_EQ(failed.getCode(), 2005u);
    EXPECT_EQ(odd, nullptr);
}

TEST(QDSymmetricKey, FromReaderTakesOnlyTheAvailableBytes) {
    QDMemBlock bytes = blockFromHex("0011223344");
    QDMemReader reader(bytes);
    // Skipping 2 of the 5 bytes leaves 3, so the key is "223344".
    ASSERT_EQ(reader.setPosition(2), 2000u);
    std::shared_ptr<IKey> key;
    ASSERT_EQ(QDSymmetricKey::create(reader, key).getCode(), 2000u);
    EXPECT_EQ(hexOf(keyBytes(key)), "223344");
    EXPECT_EQ(reader.getAvailable(), 0u);

    QDMemReader counted(bytes);
    std::shared_ptr<IKey> twoBytes;
    ASSERT_EQ(QDSymmetricKey::create(counted, 2, twoBytes).getCode(), 2000u);
    EXPECT_EQ(hexOf(keyBytes(twoBytes)), "0011");
    // Taking 2 of the 5 bytes leaves 3 available, so asking for 4 next is refused.
    EXPECT_EQ(counted.getAvailable(), 3u);

    std::shared_ptr<IKey> tooMany;
    EXPECT_EQ(QDSymmetricKey::create(counted, 4, tooMany).getCode(), 2014u);
    EXPECT_EQ(tooMany, nullptr);
}

TEST(QDSymmetricKey, FromBlockAndEmpty) {
    std::shared_ptr<IKey> key;
    ASSERT_EQ(QDSymmetricKey::create(blockFromHex("cafe"), key).getCode(), 2000u);
    EXPECT_EQ(hexOf(keyBytes(key)), "cafe");

    std::shared_ptr<IKey> empty;
    ASSERT_EQ(QDSymmetricKey::create(QDMemBlock(), empty).getCode(), 2000u);
    EXPECT_EQ(empty->sizeBytes(), 0u);
}

}  // namespace
}  // namespace kelcrypto
