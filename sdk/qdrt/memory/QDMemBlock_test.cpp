/*
 * Tests QDMemBlock through its public members, one block or a few per test. A RecordingAllocator's
 * records show where memory came from and how it went back: the sizes allocated, the buffers still
 * live, whether each released buffer was zeroed, and a switch that refuses allocations. The
 * helpers turn a block's bytes into a vector, build a heap block from a string, and tell whether a
 * block's data lies inside the object.
 */
#include "qdrt/memory/QDMemBlock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qdrt/memory/testing/RecordingAllocator.h"
#include "qdrt/strings/QDString.h"

namespace {

// Copies the size bytes at getData; a block with no buffer and size 0 gives an empty vector.
std::vector<uint8_t> bytesOf(const QDMemBlock& block) {
    return std::vector<uint8_t>(block.getData(), block.getData() + block.getSize());
}

// The string's bytes without a terminator, on the heap path.
QDMemBlock blockOf(const std::string& text) {
    return QDMemBlock(text.data(), text.size());
}

// True only while the data pointer lies within the object's own bytes, where the inline byte is
// kept.
bool isInsideObject(const QDMemBlock& block) {
    const auto* begin = reinterpret_cast<const uint8_t*>(&block);
    return block.getData() >= begin && block.getData() < begin + sizeof(block);
}

}  // namespace

TEST(QDMemBlock, SmallBlocksWithoutAllocatorLiveInTheObject) {
    QDMemBlock block;
    EXPECT_EQ(0u, block.getSize());
    EXPECT_FALSE(block.isSecure());
    EXPECT_TRUE(isInsideObject(block));

    ASSERT_EQ(QDError::eNoError, block.setSize(1));
    EXPECT_TRUE(isInsideObject(block));
    EXPECT_EQ(0, block.getData()[0]);

    // Two bytes no longer fit inline, so a heap buffer is made, and both bytes are zero.
    ASSERT_EQ(QDError::eNoError, block.setSize(2));
    EXPECT_FALSE(isInsideObject(block));
    EXPECT_EQ((std::vector<uint8_t>{0, 0}), bytesOf(block));
}

TEST(QDMemBlock, ResizeKeepsLeadingBytesAndZeroesNewOnes) {
    QDMemBlock block = blockOf("abcdefghij");
    // 10 to 12 keeps the ten letters and zeroes two new bytes; 12 to 3 then keeps the first three.
    ASSERT_EQ(QDError::eNoError, block.setSize(12));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0, 0}), bytesOf(block));
    ASSERT_EQ(QDError::eNoError, block.setSize(3));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), bytesOf(block));

    // Down to one byte: it moves into the object.
    block.setSecure(true);
    // With the flag on, the heap buffer is wiped as the kept 'a' moves inline.
    ASSERT_EQ(QDError::eNoError, block.setSize(1));
    EXPECT_TRUE(isInsideObject(block));
    EXPECT_EQ((std::vector<uint8_t>{'a'}), bytesOf(block));
    ASSERT_EQ(QDError::eNoError, block.setSize(0));
    EXPECT_EQ(0u, block.getSize());
}

TEST(QDMemBlock, AllocatorGivesEveryBufferOfExactSize) {
    RecordingAllocator allocator;
    {
        QDMemBlock block(&allocator);
        EXPECT_EQ(nullptr, block.getData());
        // With an allocator even one byte comes from it, so the sizes asked are exactly 1 then 5.
        ASSERT_EQ(QDError::eNoError, block.setSize(1));
        ASSERT_EQ(QDError::eNoError, block.setSize(5));
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0}), bytesOf(block));
    }
    EXPECT_EQ((std::vector<size_t>{1, 5}), allocator.allocated);
    // Every buffer went back once the block was destroyed.
    EXPECT_TRUE(allocator.live.empty());
}

TEST(QDMemBlock, SecureBuffersAreZeroedBeforeRelease) {
    RecordingAllocator allocator;
    {
        QDMemBlock block("secret-bytes", 12, &allocator);
        block.setSecure(true);
        ASSERT_EQ(QDError::eNoError, block.setSize(20));  // the old buffer goes back
        QDMemBlock plain("public", 6, &allocator);
    }
    // The resized secure buffer, then (destruction in reverse order) the plain one, then the
    // secure one.
    EXPECT_EQ((std::vector<bool>{true, false, true}), allocator.releasedZeroed);
}

TEST(QDMemBlock, WipeIfSecureZeroesAndKeepsTheSize) {
    QDMemBlock plain = blockOf("abc");
    EXPECT_EQ(QDError::eNoError, plain.wipeIfSecure().getCode());
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), bytesOf(plain));

    // "k" covers the one-byte block, whose byte is kept inline.
    for (const std::string text : {"abc", "k"}) {
        SCOPED_TRACE(text);
        QDMemBlock secret = blockOf(text);
        secret.setSecure(true);
        EXPECT_EQ(QDError::eNoError, secret.wipeIfSecure().getCode());
        EXPECT_EQ(std::vector<uint8_t>(text.size(), 0), bytesOf(secret));
    }
}

TEST(QDMemBlock, RefusedAllocationLeavesTheBlockAsItWas) {
    RecordingAllocator allocator;
    QDMemBlock block("abc", 3, &allocator);
    // From here every allocation is refused.
    allocator.refuse = true;

    EXPECT_EQ(QDError::eNoMemory, block.setSize(10));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), bytesOf(block));

    // The result's text starts with the location prefix naming this source file.
    const QDResult assigned = block.assign("0123456789", 10);
    EXPECT_EQ(QDError::eNoMemory, assigned.getCode());
    EXPECT_THAT(assigned.getText(), ::testing::StartsWith("Error returned at , qdmemblock.cpp:"));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), bytesOf(block));

    uint8_t* buffer = nullptr;
    const QDResult allocated = block.allocateBuffer(4, &buffer);
    EXPECT_EQ(QDError::eNoMemory, allocated.getCode());
    EXPECT_THAT(allocated.getText(), ::testing::StartsWith("Error returned at , qdmemblock.cpp:"));

    // A copy that cannot get memory stays empty.
    QDMemBlock copy("xyz", 3, &allocator);
    EXPECT_EQ(0u, copy.getSize());
}

TEST(QDMemBlock, CopiesTakeBytesAndSecureFlag) {
    RecordingAllocator allocator;
    QDMemBlock source = blockOf("0123456789");
    source.setSecure(true);

    // A copy with an allocator takes exactly one ten-byte buffer from it.
    QDMemBlock copy(source, &allocator);
    EXPECT_EQ(bytesOf(source), bytesOf(copy));
    EXPECT_TRUE(copy.isSecure());
    EXPECT_EQ((std::vector<size_t>{10}), allocator.allocated);

    QDMemBlock assigned(&allocator);
    // Assignment keeps the target's allocator, so the second ten-byte buffer also comes from it.
    assigned = source;
    EXPECT_EQ(bytesOf(source), bytesOf(assigned));
    EXPECT_TRUE(assigned.isSecure());
    EXPECT_EQ((std::vector<size_t>{10, 10}), allocator.allocated);

    // A secure block that takes plain bytes wipes its secret buffer and stops being secure.
    assigned = blockOf("plain");
    EXPECT_FALSE(assigned.isSecure());
    // The old ten-byte buffer was released zeroed because the flag stayed on during the copy.
    EXPECT_EQ((std::vector<bool>{true}), allocator.releasedZeroed);

    QDMemBlock& self = assigned;
    // Self-assignment leaves the bytes as they were.
    assigned = self;
    EXPECT_EQ((std::vector<uint8_t>{'p', 'l', 'a', 'i', 'n'}), bytesOf(assigned));
}

TEST(QDMemBlock, AssignAndWriteAcceptTheirOwnBytes) {
    QDMemBlock block = blockOf("0123456789");
    // The source lies inside the block: "678" is moved to the front before the shrink.
    ASSERT_EQ(QDError::eNoError, block.assign(block.getData() + 6, 3).getCode());
    EXPECT_EQ((std::vector<uint8_t>{'6', '7', '8'}), bytesOf(block));

    // Growing while the source lies inside the block.
    ASSERT_EQ(QDError::eNoError, block.write(block.getData(), 3, 3).getCode());
    EXPECT_EQ((std::vector<uint8_t>{'6', '7', '8', '6', '7', '8'}), bytesOf(block));
    // Six bytes from offset 0 written at offset 2 grow the block to 8; the source is found again
    // at offset 0 of the new buffer, giving "67" then "678678".
    ASSERT_EQ(QDError::eNoError, block.write(block.getData(), 6, 2).getCode());
    EXPECT_EQ((std::vector<uint8_t>{'6', '7', '6', '7', '8', '6', '7', '8'}), bytesOf(block));
}

TEST(QDMemBlock, WriteGrowsAndReadChecksBounds) {
    QDMemBlock block;
    // Writing at offset 3 of an empty block grows it to 5 and leaves the gap zero.
    ASSERT_EQ(QDError::eNoError, block.write("xy", 2, 3).getCode());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 'x', 'y'}), bytesOf(block));

    uint8_t target[3] = {};
    EXPECT_EQ(QDError::eNoError, block.read(target, 2, 3).getCode());
    EXPECT_EQ('x', target[0]);
    // Zero bytes at the very end (offset 5 of 5) are allowed.
    EXPECT_EQ(QDError::eNoError, block.read(target, 0, 5).getCode());
    // Three bytes from offset 3 would reach 6, past the 5 held.
    EXPECT_EQ(QDError::eBadParameter, block.read(target, 3, 3).getCode());
    EXPECT_EQ(QDError::eBadParameter, block.read(target, 1, SIZE_MAX).getCode());
    EXPECT_EQ(QDError::eBadParameter, block.read(target, SIZE_MAX, 1).getCode());
    EXPECT_EQ(QDError::eNullPointer, block.read(nullptr, 1, 0).getCode());
    // SIZE_MAX + 1 would wrap, so the write is refused and the size stays 5.
    EXPECT_EQ(QDError::eBadParameter, block.write("z", 1, SIZE_MAX).getCode());
    EXPECT_EQ(5u, block.getSize());
}

TEST(QDMemBlock, ComparesBySizeThenUnsignedBytes) {
    const QDMemBlock empty;
    const QDMemBlock a = blockOf("a");
    const QDMemBlock ab = blockOf("ab");
    const QDMemBlock high("\x80", 1);
    EXPECT_TRUE(a == blockOf("a"));
    EXPECT_TRUE(empty == QDMemBlock());
    EXPECT_FALSE(a == ab);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(empty < a);
    EXPECT_TRUE(high < ab);  // shorter first, whatever the bytes
    EXPECT_FALSE(ab < high);
    EXPECT_TRUE(a < high);  // 0x61 below 0x80 as unsigned
    EXPECT_FALSE(high < a);
}

TEST(QDMemBlock, Find) {
    const QDMemBlock block = blockOf("abcabcab");
    const auto* pattern = reinterpret_cast<const uint8_t*>("cab");
    struct Case {
        const uint8_t* bytes;
        size_t length;
        size_t start;
        int64_t expected;
    };
    // In "abcabcab", "cab" is at 2 and 5; from 6 too few bytes remain for three; "ca" from 6 has
    // only place 6 to try, which holds no 'c'; an empty or null pattern, a start at the end and a
    // nine-byte pattern all give -1; the single 'b' is found at 7.
    const Case cases[] = {
        {pattern, 3, 0, 2},         {pattern, 3, 3, 5},          {pattern, 3, 6, -1},    {pattern, 2, 6, -1},
        {pattern, 1, 7, -1},        {pattern, 0, 0, -1},         {nullptr, 3, 0, -1},    {pattern, 3, 8, -1},
        {block.getData(), 8, 0, 0}, {block.getData(), 9, 0, -1}, {pattern + 2, 1, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " start " << c.start);
        EXPECT_EQ(c.expected, block.find(c.bytes, c.length, c.start));
    }

    const QDMemBlock what = blockOf("bca");
    // SIZE_MAX searches all of "bca", found at 1; 2 searches "bc"; 4 asks more than the three
    // bytes held.
    EXPECT_EQ(1, block.find(what, SIZE_MAX, 0));
    EXPECT_EQ(1, block.find(what, 2, 0));
    EXPECT_EQ(-1, block.find(what, 4, 0));
    EXPECT_EQ(-1, block.find(QDMemBlock(), SIZE_MAX, 0));
}

TEST(QDMemBlock, HexForms) {
    QDString text;
    const QDMemBlock bytes("\x0a\x1b\xff", 3);
    ASSERT_EQ(QDError::eNoError, bytes.toHex(text).getCode());
    EXPECT_STREQ("0A1BFF", text.c_str());
    EXPECT_FALSE(text.isSecure());

    QDMemBlock secret("\x01", 1);
    secret.setSecure(true);
    ASSERT_EQ(QDError::eNoError, secret.toHex(text).getCode());
    EXPECT_STREQ("01", text.c_str());
    EXPECT_TRUE(text.isSecure());

    RecordingAllocator allocator;
    // An allocator block without a buffer turns into the empty text.
    ASSERT_EQ(QDError::eNoError, QDMemBlock(&allocator).toHex(text).getCode());
    EXPECT_STREQ("", text.c_str());

    struct Case {
        const char* text;
        QDResultCode code;
        std::vector<uint8_t> bytes;
    };
    // Each refused case leaves the starting byte 9, yet every case gives the block the text's
    // secure flag.
    const Case cases[] = {
        {"0a1B", QDError::eNoError, {0x0A, 0x1B}},
        {"", QDError::eNoError, {}},
        {"FFff00", QDError::eNoError, {0xFF, 0xFF, 0x00}},
        {"0a1", QDError::eBadParameter, {9}},
        {"0G", QDError::eBadParameter, {9}},
        {"0 ", QDError::eBadParameter, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QDMemBlock block("\x09", 1);
        QDString hex(c.text);
        hex.setSecure(true);
        EXPECT_EQ(c.code, block.fromHex(hex).getCode());
        EXPECT_EQ(c.bytes, bytesOf(block));
        EXPECT_TRUE(block.isSecure());
    }
}

TEST(QDMemBlock, Base64Forms) {
    QDString text("untouched");
    RecordingAllocator allocator;
    // An empty allocator block returns without writing, so the text keeps its old content.
    ASSERT_EQ(QDError::eNoError, QDMemBlock(&allocator).toBase64(text).getCode());
    EXPECT_STREQ("untouched", text.c_str());

    QDMemBlock secret = blockOf("abcd");
    secret.setSecure(true);
    ASSERT_EQ(QDError::eNoError, secret.toBase64(text).getCode());
    EXPECT_STREQ("YWJjZA==", text.c_str());
    EXPECT_TRUE(text.isSecure());

    QDMemBlock decoded;
    ASSERT_EQ(QDError::eNoError, decoded.fromBase64(text).getCode());
    EXPECT_EQ(bytesOf(secret), bytesOf(decoded));
    EXPECT_TRUE(decoded.isSecure());
    // "YQ" without padding still decodes to 'a'; this text is not secure, so neither is the block
    // afterwards.
    EXPECT_EQ(QDError::eNoError, decoded.fromBase64(QDString("YQ")).getCode());
    EXPECT_EQ((std::vector<uint8_t>{'a'}), bytesOf(decoded));
    EXPECT_FALSE(decoded.isSecure());
}
