/*
 * Checks the writer's record layouts byte for byte, along with its window rules. Construction
 * grows the block to the limit or the offset, a limit refuses writes with eEnd and leaves the
 * position, and sizes grow but shrink only through advance. Further tests cover a writer with no
 * block and records that fail without moving. Refused allocations are returned, sources inside the
 * writer's own block survive growth, and copyFrom moves the reader before making room.
 */
#include "qdrt/memory/QDMemWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/memory/testing/RecordingAllocator.h"
#include "qdrt/strings/QDString.h"

namespace {

// Only the bytes up to the block's size, which the writer's growth sets.
std::vector<uint8_t> writtenBytesOf(const QDMemBlock& block) {
    return std::vector<uint8_t>(block.getData(), block.getData() + block.getSize());
}

// A block that claims more bytes than a record count can carry, without holding them.
class OversizedBlock : public QDMemBlock {
public:
    // One more than UINT32_MAX, so writeBlock must refuse it on the count alone, before reading
    // any data.
    size_t getSize() const override { return size_t{UINT32_MAX} + 1; }
};

}  // namespace

TEST(QDMemWriter, WritesBigEndianIntegers) {
    QDMemBlock block;
    QDMemWriter writer(block);
    ASSERT_EQ(QDError::eNoError, writer.write(uint8_t{0x01}));
    ASSERT_EQ(QDError::eNoError, writer.write(uint16_t{0x0203}));
    ASSERT_EQ(QDError::eNoError, writer.write(uint32_t{0x04050607}));
    ASSERT_EQ(QDError::eNoError, writer.write(uint64_t{0x08090A0B0C0D0E0F}));
    // Negative values go out in two's complement: -1 as int8 is 0xFF, and -4 as int64 is seven
    // 0xFF bytes and then 0xFC.
    ASSERT_EQ(QDError::eNoError, writer.write(int8_t{-1}));
    ASSERT_EQ(QDError::eNoError, writer.write(int16_t{-2}));
    ASSERT_EQ(QDError::eNoError, writer.write(int32_t{-3}));
    ASSERT_EQ(QDError::eNoError, writer.write(int64_t{-4}));
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF,
                                    0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC}),
              writtenBytesOf(block));
    // 1 + 2 + 4 + 8 bytes, written twice, make 30.
    EXPECT_EQ(30u, writer.getAbsolutePosition());
}

TEST(QDMemWriter, StringRecords) {
    QDMemBlock block;
    QDMemWriter writer(block);
    ASSERT_EQ(QDError::eNoError, writer.writeString(QDString()));
    ASSERT_EQ(QDError::eNoError, writer.writeString(QDString("h\xC3\xA9")));
    // The empty string still takes a count of 1 and its zero byte, 5 bytes; the 3-byte text takes
    // a count of 4 and 8 bytes.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0, 4, 'h', 0xC3, 0xA9, 0}), writtenBytesOf(block));

    QDMemReader reader(block);
    QDString text("x");
    ASSERT_EQ(QDError::eNoError, reader.readString(text).getCode());
    EXPECT_STREQ("", text.c_str());
    ASSERT_EQ(QDError::eNoError, reader.readString(text).getCode());
    EXPECT_STREQ("h\xC3\xA9", text.c_str());
}

TEST(QDMemWriter, DoubleRecordsPrintSeventeenDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.10000000000000001"},
        {1.0, "1"},
        {1e300, "1.0000000000000001e+300"},
        {-2.5, "-2.5"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {0.0001, "0.0001"},
        {0.00001, "1.0000000000000001e-05"},
    };
    // Each value is checked both as text and through readDouble, which must give back the same
    // double.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QDMemBlock block;
        QDMemWriter writer(block);
        ASSERT_EQ(QDError::eNoError, writer.writeDouble(c.value));
        QDMemReader reader(block);
        QDString text;
        ASSERT_EQ(QDError::eNoError, reader.readString(text).getCode());
        EXPECT_STREQ(c.text, text.c_str());

        QDMemReader again(block);
        double value = 0;
        ASSERT_EQ(QDError::eNoError, again.readDouble(value).getCode());
        EXPECT_EQ(c.value, value);
    }
}

TEST(QDMemWriter, LimitedWindow) {
    QDMemBlock block;
    QDMemWriter writer(block, 0, 16);
    // Construction grows the empty block to the limit of 16.
    EXPECT_EQ(16u, block.getSize());
    EXPECT_EQ(16u, writer.getAvailable());

    const std::string twenty(20, 'x');
    // 20 bytes are past the limit and the position stays 0; every way of asking for 17 bytes or
    // more, SIZE_MAX included, is refused in the same way.
    EXPECT_EQ(QDError::eEnd, writer.writeBytes(twenty.data(), 20));
    EXPECT_EQ(0u, writer.getAbsolutePosition());
    EXPECT_EQ(QDError::eEnd, writer.ensureAvailable(17));
    EXPECT_EQ(QDError::eEnd, writer.ensureSize(17));
    EXPECT_EQ(QDError::eEnd, writer.setPosition(17));
    EXPECT_EQ(QDError::eEnd, writer.ensureAvailable(SIZE_MAX));

    // Five bytes written in place, then taken with advance, which trims the block to them.
    std::memcpy(writer.getCurrent(), "12345", 5);
    ASSERT_EQ(QDError::eNoError, writer.advance(5, true));
    EXPECT_EQ(5u, writer.getAbsolutePosition());
    EXPECT_EQ((std::vector<uint8_t>{'1', '2', '3', '4', '5'}), writtenBytesOf(block));

    // The limit still holds after the trim, and writes grow the block again up to it.
    ASSERT_EQ(QDError::eNoError, writer.write(uint32_t{1}));
    // 4 bytes at position 5 take the block to 9, still within 16.
    EXPECT_EQ(9u, block.getSize());
}

TEST(QDMemWriter, WindowRulesGrowTheBlock) {
    QDMemBlock block;
    QDMemWriter offsetOnly(block, 6, 0);
    // With no limit the window ends at the size of 6, so it is empty.
    EXPECT_EQ(6u, block.getSize());
    EXPECT_EQ(0u, offsetOnly.getWindowSize());

    QDMemBlock other;
    QDMemWriter raised(other, 8, 4);
    // Limit 4 is raised to offset 8: the block reaches 8 bytes and no byte fits.
    EXPECT_EQ(8u, other.getSize());
    EXPECT_EQ(8u, raised.getEnd());
    EXPECT_EQ(QDError::eEnd, raised.write(uint8_t{1}));

    auto shared = std::make_shared<QDMemBlock>();
    // attach grows the new block to its limit of 10, leaving 8 bytes from offset 2.
    raised.attach(shared, 2, 10);
    EXPECT_EQ(10u, shared->getSize());
    EXPECT_EQ(8u, raised.getAvailable());
    EXPECT_TRUE(raised.refersTo(shared.get()));
}

TEST(QDMemWriter, PositionsBeyondTheEndGrowTheBlock) {
    QDMemBlock block;
    QDMemWriter writer(block);
    // The block grows to 4 zero bytes, and the byte written at 4 then takes it to 5.
    ASSERT_EQ(QDError::eNoError, writer.setPosition(4));
    EXPECT_EQ(4u, block.getSize());
    ASSERT_EQ(QDError::eNoError, writer.write(uint8_t{7}));
    ASSERT_EQ(QDError::eNoError, writer.setPosition(0));
    ASSERT_EQ(QDError::eNoError, writer.write(uint8_t{9}));
    EXPECT_EQ((std::vector<uint8_t>{9, 0, 0, 0, 7}), writtenBytesOf(block));
    ASSERT_EQ(QDError::eNoError, writer.ensureSize(8));
    EXPECT_EQ(8u, block.getSize());
    ASSERT_EQ(QDError::eNoError, writer.ensureSize(2));
    EXPECT_EQ(8u, block.getSize());
}

TEST(QDMemWriter, WriterWithoutBlock) {
    QDMemWriter writer;
    QDMemBlock block("ab", 2);
    QDMemReader reader(block);
    EXPECT_EQ(QDError::eNotInitialized, writer.write(uint8_t{1}));
    EXPECT_EQ(QDError::eNotInitialized, writer.writeBytes("a", 1));
    EXPECT_EQ(QDError::eNotInitialized, writer.writeString(QDString("a")));
    EXPECT_EQ(QDError::eNotInitialized, writer.writeBlock(block));
    EXPECT_EQ(QDError::eNotInitialized, writer.writeDouble(1));
    EXPECT_EQ(QDError::eNotInitialized, writer.ensureAvailable(0));
    EXPECT_EQ(QDError::eNotInitialized, writer.ensureSize(1));
    EXPECT_EQ(QDError::eNotInitialized, writer.setPosition(1));
    // 0 is not past an empty window, so moving there needs no block.
    EXPECT_EQ(QDError::eNoError, writer.setPosition(0));
    EXPECT_EQ(QDError::eNotInitialized, writer.copyFrom(reader, 1));
    EXPECT_EQ(nullptr, writer.getCurrent());
}

TEST(QDMemWriter, AdvanceBeyondTheWindowIsABrokenRequirement) {
    QDMemBlock block;
    QDMemWriter writer(block, 0, 4);
    // An advance to exactly the end of the 4-byte window is allowed; one byte more throws, and the
    // position stays at 4.
    ASSERT_EQ(QDError::eNoError, writer.advance(4, false));
    EXPECT_EQ(4u, block.getSize());
    EXPECT_THROW((void)writer.advance(1, false), QDRequireException);
    EXPECT_EQ(4u, writer.getAbsolutePosition());
}

TEST(QDMemWriter, BlockAndResultRecords) {
    QDMemBlock block;
    QDMemWriter writer(block);
    EXPECT_EQ(QDError::eBadParameter, writer.writeBlock(block));
    ASSERT_EQ(QDError::eNoError, writer.writeBlock(QDMemBlock("xy", 2)));
    ASSERT_EQ(QDError::eNoError, writer.writeResult(QDResult(QDError::eEnd)));
    // The block record has no zero byte; the result record is the code's four bytes followed by an
    // empty string record, 15 bytes in all.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 2, 'x', 'y', 0, 0, 0x07, 0xDE, 0, 0, 0, 1, 0}),
              writtenBytesOf(block));

    // Refused on its count alone, so the position stays at 15.
    EXPECT_EQ(QDError::eBadParameter, writer.writeBlock(OversizedBlock()));
    EXPECT_EQ(15u, writer.getAbsolutePosition());
}

TEST(QDMemWriter, FailedRecordsWriteNothing) {
    QDMemBlock block;
    QDMemWriter writer(block, 0, 10);
    // With a limit of 10, each record is too long as a whole: 14 bytes, 13 bytes, and 4 for the
    // code plus 14 for the text. "fits!" needs exactly 10.
    EXPECT_EQ(QDError::eEnd, writer.writeString(QDString("too long!")));
    EXPECT_EQ(QDError::eEnd, writer.writeBlock(QDMemBlock("123456789", 9)));
    EXPECT_EQ(QDError::eEnd, writer.writeResult(QDResult(QDError::eEnd, "some text")));
    EXPECT_EQ(0u, writer.getAbsolutePosition());
    ASSERT_EQ(QDError::eNoError, writer.writeString(QDString("fits!")));
    EXPECT_EQ(10u, writer.getAbsolutePosition());
}

TEST(QDMemWriter, RefusedGrowthIsReturned) {
    RecordingAllocator allocator;
    QDMemBlock block(&allocator);
    QDMemWriter writer(block);
    allocator.refuse = true;
    // Neither the write nor the move past the empty window gets room, and the position stays 0.
    EXPECT_EQ(QDError::eNoMemory, writer.write(uint16_t{1}));
    EXPECT_EQ(QDError::eNoMemory, writer.setPosition(3));
    EXPECT_EQ(0u, writer.getAbsolutePosition());
}

TEST(QDMemWriter, WriteBytesFromItsOwnBlock) {
    QDMemBlock block("abc", 3);
    QDMemWriter writer(block, 0, 0);
    // 3 is the end of the 3-byte window, so nothing grows.
    ASSERT_EQ(QDError::eNoError, writer.setPosition(3));
    // The block grows (a new buffer) while the source is its own old buffer.
    ASSERT_EQ(QDError::eNoError, writer.writeBytes(block.getData(), 3));
    // The block holds "abcabc" now; 5 bytes from offset 1 land at 6 and make 11.
    ASSERT_EQ(QDError::eNoError, writer.writeBytes(block.getData() + 1, 5));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c', 'a', 'b', 'c', 'b', 'c', 'a', 'b', 'c'}),
              writtenBytesOf(block));

    // Within the room there already, overlapping its own destination.
    ASSERT_EQ(QDError::eNoError, writer.setPosition(2));
    // 2 + 4 lies within the 11 bytes, so 4 bytes move over offsets 2 to 5, overlapping their own
    // source.
    ASSERT_EQ(QDError::eNoError, writer.writeBytes(block.getData(), 4));
    EXPECT_EQ(6u, writer.getAbsolutePosition());
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'}),
              writtenBytesOf(block));
}

TEST(QDMemWriter, CopyFrom) {
    const QDMemBlock source("0123456789", 10);
    QDMemReader reader(source, 2, 0);
    QDMemStore store;
    QDMemWriter writer(store);

    // From reader offset 2, three bytes are copied, and the reader ends at 5.
    ASSERT_EQ(QDError::eNoError, writer.copyFrom(reader, 3));
    EXPECT_TRUE(store == QDMemBlock("234", 3));
    EXPECT_EQ(5u, reader.getAbsolutePosition());

    // Too few bytes in the reader: it moves to its end, nothing is written.
    EXPECT_EQ(QDError::eEnd, writer.copyFrom(reader, 6));
    EXPECT_EQ(10u, reader.getAbsolutePosition());
    EXPECT_EQ(3u, store.getSize());

    // Room refused after the reader moved.
    QDMemReader second(source);
    QDMemBlock small;
    QDMemWriter limited(small, 0, 2);
    // The reader skips its 3 bytes first, so it ends at 3 even though the limit of 2 refuses the
    // room.
    EXPECT_EQ(QDError::eEnd, limited.copyFrom(second, 3));
    EXPECT_EQ(3u, second.getAbsolutePosition());

    QDMemReader own(store);
    // A reader over the writer's own store is refused before it moves.
    EXPECT_EQ(QDError::eBadParameter, writer.copyFrom(own, 1));
    EXPECT_EQ(0u, own.getAbsolutePosition());
}
