/*
 * Tests QDLegacyCrypto against its stored layout. A fixture object whose random source always
 * yields the bytes 00 to 0f produces values that are compared with golden Base64 texts and hex,
 * and a second object with the real source reads them back. Further tests flip each stored byte,
 * read with another key text, and feed short, empty and unterminated content. They check the
 * result codes and their texts, the debug log, and that outputs keep their old contents on
 * failure.
 */
#include "qdrt/crypto/QDLegacyCrypto.h"

#include <gtest/gtest.h>

#include <string>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/crypto/testing/LibraryMgrTestPeer.h"
#include "qdrt/crypto/testing/QDLegacyCryptoTestPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/strings/QDString.h"

namespace kelcrypto {
namespace openssl {
namespace {

using testing::blockFromHex;
using testing::hexOf;

// The golden values below were made with the command-line tool, for example for the text "secret":
//   key = MD5("TestKeyText") = 9ce1ffe0b4a500b5116c30977e53ad49, R = 000102...0f,
//   digest = MD5(R | "secret" 00), then
//   printf 'secret\0<digest>' | openssl enc -aes-128-cfb8 -K <key> -iv <R>
const char kKeyText[] = "TestKeyText";
const char kFixedPrefix[] = "000102030405060708090a0b0c0d0e0f";

// Hands out the same 16 bytes every time, so that stored values are known.
class FixedRng : public IRng {
public:
    // Only a request for exactly 16 bytes, the prefix size, is served and any other size is
    // refused, so a change in how many random bytes a write asks for shows up as a failure.
    QDResult generate(size_t numBytes, QDMemWriter& output) override {
        const QDMemBlock bytes = blockFromHex(kFixedPrefix);
        if (numBytes != bytes.getSize()) {
            return QDError::eBadParameter;
        }
        return output.writeBytes(bytes.getData(), bytes.getSize());
    }
    // The remaining generators only report eNotImplemented.
    QDResult generate(size_t, std::shared_ptr<IBigInt>&) override { return QDError::eNotImplemented; }
    QDResult generateUInt8(uint8_t&) override { return QDError::eNotImplemented; }
    QDResult generateUInt16(uint16_t&) override { return QDError::eNotImplemented; }
    QDResult generateUInt32(uint32_t&) override { return QDError::eNotImplemented; }
    QDResult generateUInt64(uint64_t&) override { return QDError::eNotImplemented; }
};

// Returns null after a recorded failure when create does not give 2000, so callers must assert on
// the pointer.
std::shared_ptr<QDLegacyCrypto> makeCrypto(const char* keyText) {
    std::shared_ptr<QDLegacyCrypto> crypto;
    const QDResult created = QDLegacyCrypto::create(keyText, crypto);
    EXPECT_EQ(created.getCode(), 2000u) << created.getText();
    return crypto;
}

class QDLegacyCryptoTest : public ::testing::Test {
protected:
    // Both objects use the same key text, and only fixed_ gets FixedRng through the test peer.
    // Reading fixed_'s output with crypto_, whose own prefixes are random, shows that the IV is
    // taken from the stored bytes.
    void SetUp() override {
        ASSERT_TRUE(log_.attach());
        crypto_ = makeCrypto(kKeyText);
        ASSERT_NE(crypto_, nullptr);
        fixed_ = makeCrypto(kKeyText);
        ASSERT_NE(fixed_, nullptr);
        QDLegacyCryptoTestPeer::setRng(*fixed_, std::make_shared<FixedRng>());
    }

    QDLogCapture log_;
    std::shared_ptr<QDLegacyCrypto> crypto_;
    std::shared_ptr<QDLegacyCrypto> fixed_;  // with the fixed random prefix
};

TEST_F(QDLegacyCryptoTest, StoresTheKnownLayout) {
    const struct {
        const char* text;
        const char* base64;
    } texts[] = {
        {"secret", "AAJMOxECKpuYGSzMOU6NY4wWg9PIgIEloWyVvsffxJunV7unxmV+"},
        {"", "AAECAwQFBgcICQoLDA0ODw81HRX2N6LkNsaMNhuc1/3C"},
    };
    // Lengths follow n + 32. "secret" plus its zero byte is 7 bytes, stored as 39 bytes and 52
    // Base64 characters. The empty text is one zero byte, giving 33 bytes and 44 characters.
    for (const auto& c : texts) {
        SCOPED_TRACE(c.text);
        QDString stored;
        ASSERT_EQ(fixed_->encryptString(stored, c.text).getCode(), 2000u);
        EXPECT_STREQ(stored.c_str(), c.base64);
        // Starts as "old" so that the check shows the read replaces the whole text.
        QDString text = "old";
        ASSERT_EQ(crypto_->decryptString(text, c.base64).getCode(), 2000u);
        EXPECT_STREQ(text.c_str(), c.text);
    }

    // 36 bytes: the 16-byte prefix, the 4 enciphered content bytes and the 16-byte digest.
    const char kStoredBytes[] = "000102030405060708090a0b0c0d0e0f0faa584a63151fd33cc64fbda2a1423c9fa34303";
    const QDMemBlock content = blockFromHex("0001feff");
    QDMemBlock stored;
    ASSERT_EQ(fixed_->encryptBytes(stored, content.getData(), content.getSize()).getCode(), 2000u);
    EXPECT_EQ(hexOf(stored), kStoredBytes);
    QDMemBlock read;
    ASSERT_EQ(crypto_->decryptBytes(read, stored.getData(), stored.getSize()).getCode(), 2000u);
    EXPECT_EQ(read, content);
}

TEST_F(QDLegacyCryptoTest, EveryWriteHasItsOwnPrefix) {
    QDString first;
    QDString second;
    ASSERT_EQ(crypto_->encryptString(first, "same text").getCode(), 2000u);
    ASSERT_EQ(crypto_->encryptString(second, "same text").getCode(), 2000u);
    // Different random prefixes make the two stored forms differ although the text is the same.
    EXPECT_NE(first, second);
    // The 10 is 9 characters plus the zero byte; 42 bytes encode to 42 / 3 * 4 = 56 Base64
    // characters with no padding.
    EXPECT_EQ(first.getLength(), 56u);  // 16 + 10 + 16 bytes
    for (const QDString& stored : {first, second}) {
        QDString text;
        ASSERT_EQ(crypto_->decryptString(text, stored).getCode(), 2000u);
        EXPECT_STREQ(text.c_str(), "same text");
    }
}

TEST_F(QDLegacyCryptoTest, AnyChangedByteFailsTheDigest) {
    QDMemBlock stored;
    ASSERT_EQ(crypto_->encryptBytes(stored, reinterpret_cast<const uint8_t*>("content"), 7).getCode(), 2000u);
    // 7 content bytes plus 32.
    ASSERT_EQ(stored.getSize(), 39u);
    for (size_t i = 0; i < stored.getSize(); ++i) {
        SCOPED_TRACE(i);
        // Cleared so that each damaged value must produce exactly one log record of its own.
        log_.clear();
        QDMemBlock damaged(stored);
        // Flipping the lowest bit of byte i reaches the prefix, the enciphered content and the
        // digest alike, and each must fail the digest check.
        damaged.getData()[i] ^= 0x01;
        // Starts as "kept" to show that a failed read leaves out untouched.
        QDMemBlock out(reinterpret_cast<const uint8_t*>("kept"), 4);
        const QDResult result = crypto_->decryptBytes(out, damaged.getData(), damaged.getSize());
        EXPECT_EQ(result.getCode(), 2022u);
        EXPECT_STREQ(result.getText(), "QDLegacyCrypto::decryptBytes() digest mismatch");
        EXPECT_EQ(out, QDMemBlock(reinterpret_cast<const uint8_t*>("kept"), 4));
        ASSERT_EQ(log_.records().size(), 1u);
        // Level 0 is the debug level at which the mismatch is logged.
        EXPECT_EQ(log_.records()[0].level, 0);
        EXPECT_EQ(log_.records()[0].message, "QDLegacyCrypto::decryptBytes() digest mismatch");
    }
}

TEST_F(QDLegacyCryptoTest, AnotherKeyTextCannotRead) {
    QDString stored;
    ASSERT_EQ(crypto_->encryptString(stored, "secret").getCode(), 2000u);
    std::shared_ptr<QDLegacyCrypto> other = makeCrypto("OtherKeyText");
    ASSERT_NE(other, nullptr);
    QDString text = "kept";
    // The other key text gives another key, so the digest check fails and text keeps its old
    // value.
    EXPECT_EQ(other->decryptString(text, stored).getCode(), 2022u);
    EXPECT_STREQ(text.c_str(), "kept");
}

TEST_F(QDLegacyCryptoTest, ShortValuesAreRefused) {
    // 62 hex digits are 31 bytes, one short of the 32-byte minimum of prefix and digest.
    const QDMemBlock stored = blockFromHex(std::string(62, 'a'));
    QDMemBlock out;
    const QDResult result = crypto_->decryptBytes(out, stored.getData(), stored.getSize());
    EXPECT_EQ(result.getCode(), 2022u);
    EXPECT_STREQ(result.getText(),
                 "QDLegacyCrypto::decryptBytes() Not enough data: got 31d, expected at least 32");
}

TEST_F(QDLegacyCryptoTest, EmptyContentIsNoText) {
    // R followed by the enciphered MD5 of R alone.
    const QDMemBlock stored =
        blockFromHex("000102030405060708090a0b0c0d0e0f15eed08323e74988d20b868fb8ba5459");
    // 32 bytes is the minimum, so the content is empty, and out's old byte must be dropped.
    QDMemBlock out(reinterpret_cast<const uint8_t*>("x"), 1);
    ASSERT_EQ(crypto_->decryptBytes(out, stored.getData(), stored.getSize()).getCode(), 2000u);
    EXPECT_EQ(out.getSize(), 0u);

    QDString text = "kept";
    // decryptString refuses empty content, since a text needs at least its zero byte, and leaves
    // text as it was.
    EXPECT_EQ(crypto_->decryptString(text, "AAECAwQFBgcICQoLDA0ODxXu0IMj50mI0guGj7i6VFk=").getCode(), 2022u);
    EXPECT_STREQ(text.c_str(), "kept");
}

TEST_F(QDLegacyCryptoTest, TextEndsAtTheFirstZeroByte) {
    QDMemBlock stored;
    // The content carries two zero bytes; the text must stop at the first.
    ASSERT_EQ(crypto_->encryptBytes(stored, reinterpret_cast<const uint8_t*>("ab\0cd\0"), 6).getCode(),
              2000u);
    QDString base64;
    // decryptString takes Base64, so the stored bytes are encoded here first.
    ASSERT_EQ(QDBase64::encode(base64, stored.getData(), stored.getSize(), 0).getCode(), 2000u);
    QDString text;
    ASSERT_EQ(crypto_->decryptString(text, base64).getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "ab");

    // Content without the final zero byte is no text.
    ASSERT_EQ(crypto_->encryptBytes(stored, reinterpret_cast<const uint8_t*>("ab"), 2).getCode(), 2000u);
    ASSERT_EQ(QDBase64::encode(base64, stored.getData(), stored.getSize(), 0).getCode(), 2000u);
    // Without the final zero byte the content is refused with 2022.
    EXPECT_EQ(crypto_->decryptString(text, base64).getCode(), 2022u);
}

TEST_F(QDLegacyCryptoTest, NeedsAKeyTextAndAStartedLibrary) {
    std::shared_ptr<QDLegacyCrypto> crypto;
    // An empty key text fails the parameter check with 2005 and leaves crypto null.
    const QDResult empty = QDLegacyCrypto::create("", crypto);
    EXPECT_EQ(empty.getCode(), 2005u);
    const std::string text = empty.getText();
    EXPECT_EQ(text.rfind(
                  "Parameter check \"keyStr.isEmpty() == QDStatus::eNo\" failed at , qdlegacycrypto.cpp:", 0),
              0u)
        << text;
    EXPECT_EQ(crypto, nullptr);

    // Keeps the OpenSSL library manager stopped for the rest of the test; create then fails with
    // 2021 and again leaves crypto null.
    LibraryMgrTestPeer::ScopedStoppedManager stopped;
    EXPECT_EQ(QDLegacyCrypto::create(kKeyText, crypto).getCode(), 2021u);
    EXPECT_EQ(crypto, nullptr);
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
