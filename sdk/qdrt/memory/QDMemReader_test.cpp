/*
 * Tests the reader with gtest, using hand-built byte vectors and records written by QDMemWriter.
 * The tests cover integer decoding, windows, ownership of the block, each record kind, and where
 * the position ends after success and after failure. Table-driven cases build one block and one
 * reader per case, usually with stringRecord supplying a count and a body. A scoped global locale
 * shows that doubles ignore the process locale. A randomized run over truncated and altered
 * records checks that the position never passes the block, while the address sanitizer catches any
 * stray read.
 */
#include "qdrt/memory/QDMemReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/memory/testing/RecordingAllocator.h"
#include "qdrt/strings/QDString.h"

namespace {

QDMemBlock readerBlockOf(const std::vector<uint8_t>& bytes) {
    return QDMemBlock(bytes.data(), bytes.size());
}

// A string record of the given count followed by the given body bytes.
std::vector<uint8_t> stringRecord(uint32_t count, const std::string& body) {
    // The count is written most significant byte first, as readInteger expects, so a count of 5
    // becomes 0, 0, 0, 5.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16),
                                  static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A numeric punctuation with a decimal comma, to show that records ignore the process locale.
class CommaDecimalPoint : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
};

class ScopedGlobalLocale {
public:
    // The locale is swapped globally for the object's lifetime and restored in the destructor, so
    // later tests run in the original locale.
    explicit ScopedGlobalLocale(const std::locale& locale) : previous(std::locale::global(locale)) {}
    ~ScopedGlobalLocale() { std::locale::global(previous); }

private:
    std::locale previous;
};

}  // namespace

TEST(QDMemReader, ReadsBigEndianIntegers) {
    const QDMemBlock block =
        readerBlockOf({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF, 0xFE, 0x80,
                       0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
    QDMemReader reader(block);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    ASSERT_EQ(QDError::eNoError, reader.read(u8));
    ASSERT_EQ(QDError::eNoError, reader.read(u16));
    ASSERT_EQ(QDError::eNoError, reader.read(u32));
    ASSERT_EQ(QDError::eNoError, reader.readByte(u8));
    // The first four reads consume 01, then 02 03, then 04 to 07, then 08, so u8 ends up holding
    // 0x08 from readByte.
    EXPECT_EQ(0x0203u, u16);
    EXPECT_EQ(0x04050607u, u32);
    EXPECT_EQ(0x08u, u8);
    ASSERT_EQ(QDError::eNoError, reader.read(i8));
    ASSERT_EQ(QDError::eNoError, reader.read(i16));
    ASSERT_EQ(QDError::eNoError, reader.read(i32));
    // Signed reads reinterpret the same bits: FF is -1, FE 80 is 0xFE80 - 0x10000 = -384, and 00
    // 00 00 FF is 255.
    EXPECT_EQ(-1, i8);
    EXPECT_EQ(-384, i16);
    EXPECT_EQ(255, i32);
    // After the i32 the position is 15. Going back to 14 rereads its last byte, and bytes 14 to 21
    // (FF repeated seven times, then FE) read as -2 signed.
    ASSERT_EQ(QDError::eNoError, reader.setPosition(14));
    ASSERT_EQ(QDError::eNoError, reader.read(i64));
    EXPECT_EQ(-2, i64);
    ASSERT_EQ(QDError::eNoError, reader.setPosition(14));
    ASSERT_EQ(QDError::eNoError, reader.read(u64));
    EXPECT_EQ(0xFFFFFFFFFFFFFFFEu, u64);
    EXPECT_EQ(0u, reader.getAvailable());
}

TEST(QDMemReader, FailedReadsLeaveThePosition) {
    const QDMemBlock block = readerBlockOf({1, 2, 3});
    QDMemReader reader(block);
    ASSERT_EQ(QDError::eNoError, reader.setPosition(1));
    uint32_t u32 = 7;
    // At position 1 of 3 bytes only 2 remain, too few for 4, so both the value and the position
    // stay as they were.
    EXPECT_EQ(QDError::eEnd, reader.read(u32));
    EXPECT_EQ(7u, u32);
    uint8_t bytes[3] = {};
    EXPECT_EQ(QDError::eEnd, reader.readBytes(bytes, 3));
    // readBytes checks the count before the target, so the null target is reported only because
    // one byte fits.
    EXPECT_EQ(QDError::eNullPointer, reader.readBytes(nullptr, 1));
    EXPECT_EQ(1u, reader.getAbsolutePosition());

    ASSERT_EQ(QDError::eNoError, reader.setPosition(3));
    uint8_t byte = 0;
    EXPECT_EQ(QDError::eEnd, reader.readByte(byte));
    EXPECT_EQ(3u, reader.getAbsolutePosition());
    // Position 3 equals the window size and is valid; 4 is past it.
    EXPECT_EQ(QDError::eEnd, reader.setPosition(4));
    EXPECT_EQ(3u, reader.getAbsolutePosition());
}

TEST(QDMemReader, SkipStopsAtTheEndOfTheWindow) {
    const QDMemBlock block = readerBlockOf({1, 2, 3, 4, 5});
    QDMemReader reader(block);
    ASSERT_EQ(QDError::eNoError, reader.skip(2));
    EXPECT_EQ(QDError::eNoError, reader.checkAvailable(3));
    EXPECT_EQ(QDError::eEnd, reader.checkAvailable(4));
    // skip(10) with 3 bytes left stops at absolute 5, the window's end, and still reports eEnd.
    EXPECT_EQ(QDError::eEnd, reader.skip(10));
    EXPECT_EQ(0u, reader.getAvailable());
    EXPECT_EQ(5u, reader.getAbsolutePosition());
    // SIZE_MAX is compared with the bytes left rather than added to the position, so nothing
    // wraps.
    EXPECT_EQ(QDError::eEnd, reader.skip(SIZE_MAX));
}

TEST(QDMemReader, Windows) {
    const QDMemBlock block = readerBlockOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    struct Case {
        size_t offset;
        size_t limit;
        size_t end;
        size_t windowSize;
    };
    // {8, 4}: the limit is raised to 8, giving end 8 and an empty window. {12, 0}: the offset lies
    // past the 10-byte block, giving end 10 and window 0. {0, 20}: the end is cut to the block's
    // 10 bytes.
    const Case cases[] = {
        {0, 0, 10, 10}, {2, 0, 10, 8},   {2, 6, 6, 4}, {8, 4, 8, 0},  // the limit is raised to the offset
        {12, 0, 10, 0}, {0, 20, 10, 10},                              // never beyond the block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " limit " << c.limit);
        QDMemReader reader(block, c.offset, c.limit);
        EXPECT_EQ(c.end, reader.getEnd());
        EXPECT_EQ(c.windowSize, reader.getWindowSize());
        EXPECT_EQ(c.windowSize, reader.getAvailable());
        EXPECT_EQ(c.windowSize, reader.getRemaining());
    }

    // The window covers bytes 2 to 5: the first u16 reads 02 03, the second reads 04 05, and a
    // third finds nothing left.
    QDMemReader reader(block, 2, 6);
    uint16_t value = 0;
    ASSERT_EQ(QDError::eNoError, reader.read(value));
    EXPECT_EQ(0x0203, value);
    EXPECT_EQ(4u, reader.getAbsolutePosition());
    EXPECT_EQ(block.getData() + 4, reader.getCurrent());
    ASSERT_EQ(QDError::eNoError, reader.read(value));
    EXPECT_EQ(QDError::eEnd, reader.read(value));

    // normalizeWindow reports the limit as it now stands, which the constructor has already raised
    // from 4 to 8.
    QDMemReader shrinking(block, 8, 4);
    EXPECT_EQ(8u, shrinking.normalizeWindow());
}

TEST(QDMemReader, ReaderWithoutBlockHasAnEmptyWindow) {
    // Without a block the window is 0 bytes, so every sized read fails on the count check before
    // any pointer is used.
    QDMemReader reader;
    uint8_t byte = 0;
    uint64_t u64 = 0;
    QDString text;
    QDMemBlock block;
    EXPECT_EQ(0u, reader.getEnd());
    EXPECT_EQ(nullptr, reader.getCurrent());
    EXPECT_EQ(QDError::eEnd, reader.readByte(byte));
    EXPECT_EQ(QDError::eEnd, reader.read(u64));
    EXPECT_EQ(QDError::eEnd, reader.readBytes(&byte, 1));
    EXPECT_EQ(QDError::eEnd, reader.readString(text).getCode());
    EXPECT_EQ(QDError::eEnd, reader.readBlock(block).getCode());
    EXPECT_EQ(QDError::eNoError, reader.readBytes(&byte, 0));
    // refersTo is false even for a null argument, because it first requires a block.
    EXPECT_FALSE(reader.refersTo(nullptr));
}

TEST(QDMemReader, OwnershipOfTheBlock) {
    auto shared = std::make_shared<QDMemBlock>("ab", 2);
    // The shared-pointer constructor adds a second count. attach later releases it, and the no-op
    // deleter lets a stack block be attached without the reader ever deleting it.
    QDMemReader reader(std::shared_ptr<const QDMemBlock>(shared), 1);
    EXPECT_EQ(2, shared.use_count());
    EXPECT_TRUE(reader.refersTo(shared.get()));

    QDMemBlock local("xyz", 3);
    reader.attach(std::shared_ptr<const QDMemBlock>(&local, QDMemReader::null_deleter), 0, 2);
    EXPECT_EQ(1, shared.use_count());
    EXPECT_TRUE(reader.refersTo(&local));
    // Limit 2 on the 3-byte block leaves 2 bytes available from position 0.
    EXPECT_EQ(2u, reader.getAvailable());
}

TEST(QDMemReader, StringRecords) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        QDResultCode code;
        const char* text;
        size_t position;
    };
    // Positions are absolute: 4 count bytes plus the count, so count 4 ends at 8. Count 0 stops
    // right after the count at 4 and leaves its bytes unread. Every failure returns to 0 with the
    // text still "old".
    const Case cases[] = {
        {"empty string", stringRecord(1, std::string(1, '\0')), QDError::eNoError, "", 5},
        {"count 0", stringRecord(0, "zz"), QDError::eNoError, "", 4},
        {"text", stringRecord(4, std::string("abc\0", 4)), QDError::eNoError, "abc", 8},
        {"stops at a zero byte", stringRecord(3, std::string("a\0b", 3)), QDError::eNoError, "a", 7},
        {"no terminator", stringRecord(2, "hi"), QDError::eNoError, "hi", 6},
        {"body too short", stringRecord(5, "abc"), QDError::eEnd, "old", 0},
        {"count too short", {0, 0, 1}, QDError::eEnd, "old", 0},
        {"huge count", stringRecord(0xFFFFFFFF, "abc"), QDError::eEnd, "old", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDMemBlock block = readerBlockOf(c.bytes);
        QDMemReader reader(block);
        QDString text("old");
        const QDResult result = reader.readString(text);
        EXPECT_EQ(c.code, result.getCode());
        // Failures carry only the code, with no annotated text.
        EXPECT_STREQ("", result.getText());
        EXPECT_STREQ(c.text, text.c_str());
        EXPECT_EQ(c.position, reader.getAbsolutePosition());
    }
}

// A count of 0 goes through setEmpty, so the string keeps its allocation; getNumBytesAllocated
// shows the capacity is unchanged.
TEST(QDMemReader, CountZeroKeepsTheStringsMemory) {
    const QDMemBlock block = readerBlockOf(stringRecord(0, ""));
    QDMemReader reader(block);
    QDString text("a text long enough to own a buffer");
    const uint64_t capacity = text.getNumBytesAllocated();
    ASSERT_EQ(QDError::eNoError, reader.readString(text).getCode());
    EXPECT_STREQ("", text.c_str());
    EXPECT_EQ(capacity, text.getNumBytesAllocated());
}

TEST(QDMemReader, BlockRecords) {
    std::vector<uint8_t> bytes = {0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 9, 'x'};
    const QDMemBlock block = readerBlockOf(bytes);
    QDMemReader reader(block);
    QDMemBlock out;
    ASSERT_EQ(QDError::eNoError, reader.readBlock(out).getCode());
    EXPECT_TRUE(out == QDMemBlock("abc", 3));
    // Count 3 followed by abc: 4 count bytes plus 3 gives position 7.
    EXPECT_EQ(7u, reader.getAbsolutePosition());

    // Too few bytes for the count: the position moves past the count only.
    EXPECT_EQ(QDError::eEnd, reader.readBlock(out).getCode());
    // Count 9 with one byte behind it: 7 plus the 4 count bytes gives 11, and out keeps "abc".
    EXPECT_EQ(11u, reader.getAbsolutePosition());
    EXPECT_TRUE(out == QDMemBlock("abc", 3));

    RecordingAllocator allocator;
    allocator.refuse = true;
    QDMemBlock refusing(&allocator);
    QDMemReader again(block);
    // The refusing allocator makes storing abc fail after the count is read, so the position is 4
    // and the error text is annotated with the block's source location.
    const QDResult refused = again.readBlock(refusing);
    EXPECT_EQ(QDError::eNoMemory, refused.getCode());
    EXPECT_THAT(refused.getText(), ::testing::StartsWith("Error returned at , qdmemblock.cpp:"));
    EXPECT_EQ(4u, again.getAbsolutePosition());
}

TEST(QDMemReader, ResultRecords) {
    QDMemBlock block;
    QDMemWriter writer(block);
    // After the result record, 2005 and 99 read as a second code and as a string count of 99 with
    // no bytes behind it.
    ASSERT_EQ(QDError::eNoError, writer.writeResult(QDResult(QDError::eNotFound, "no %s", "such thing")));
    ASSERT_EQ(QDError::eNoError, writer.write(uint32_t{2005}));
    ASSERT_EQ(QDError::eNoError, writer.write(uint32_t{99}));

    QDMemReader reader(block);
    QDResult result;
    ASSERT_EQ(QDError::eNoError, reader.readResult(result).getCode());
    EXPECT_EQ(QDError::eNotFound, result.getCode());
    EXPECT_STREQ("no such thing", result.getText());

    // A string that does not fit: the position stays past the code, the result untouched.
    const QDResult failed = reader.readResult(result);
    EXPECT_EQ(QDError::eEnd, failed.getCode());
    EXPECT_THAT(failed.getText(), ::testing::StartsWith("Error returned at , qdmemreader.cpp:"));
    EXPECT_EQ(QDError::eNotFound, result.getCode());
    // The last 4 bytes are the count 99; the failed string stepped back over them, leaving the
    // position just past the code.
    EXPECT_EQ(block.getSize() - 4, reader.getAbsolutePosition());
}

TEST(QDMemReader, DoubleRecords) {
    struct Case {
        const char* text;
        QDResultCode code;
        double value;
    };
    // Trailing space, trailing junk, a decimal comma, an empty text and a non-numeric text are all
    // eBadFormat, and value keeps its 9.
    const Case cases[] = {
        {"1.5", QDError::eNoError, 1.5},      {" 1.5", QDError::eNoError, 1.5},
        {"\t-2e3", QDError::eNoError, -2000}, {"0.10000000000000001", QDError::eNoError, 0.1},
        {"1.5 ", QDError::eBadFormat, 9},     {"1.5x", QDError::eBadFormat, 9},
        {"1,5", QDError::eBadFormat, 9},      {"", QDError::eBadFormat, 9},
        {"x", QDError::eBadFormat, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        const QDMemBlock block =
            readerBlockOf(stringRecord(static_cast<uint32_t>(text.size() + 1), text + '\0'));
        QDMemReader reader(block);
        double value = 9;
        EXPECT_EQ(c.code, reader.readDouble(value).getCode());
        EXPECT_EQ(c.value, value);
        // Past the string, whether the number parsed or not.
        EXPECT_EQ(block.getSize(), reader.getAbsolutePosition());
    }

    const QDMemBlock block = readerBlockOf(stringRecord(4, std::string("0.1\0", 4)));
    QDMemReader reader(block);
    float value = 0;
    ASSERT_EQ(QDError::eNoError, reader.readFloat(value).getCode());
    EXPECT_EQ(0.1f, value);
}

TEST(QDMemReader, DoublesIgnoreTheProcessLocale) {
    // Even with a decimal comma as the global locale, the writer stores "2.25" and the reader
    // parses it back.
    const ScopedGlobalLocale comma(std::locale(std::locale::classic(), new CommaDecimalPoint));
    QDMemBlock block;
    QDMemWriter writer(block);
    ASSERT_EQ(QDError::eNoError, writer.writeDouble(2.25));
    QDMemReader reader(block);
    QDString text;
    ASSERT_EQ(QDError::eNoError, reader.readString(text).getCode());
    EXPECT_STREQ("2.25", text.c_str());

    QDMemReader again(block);
    double value = 0;
    ASSERT_EQ(QDError::eNoError, again.readDouble(value).getCode());
    EXPECT_EQ(2.25, value);
}

TEST(QDMemReader, NoReadOutsideTheWindowOnHostileRecords) {
    // Records of every kind, then truncated at every length and overwritten with random bytes:
    // under the address sanitizer any read beyond the block's bytes fails the test.
    QDMemBlock valid;
    QDMemWriter writer(valid);
    ASSERT_EQ(QDError::eNoError, writer.writeString(QDString("first")));
    ASSERT_EQ(QDError::eNoError, writer.writeBlock(QDMemBlock("\x01\x02\x03", 3)));
    ASSERT_EQ(QDError::eNoError, writer.writeResult(QDResult(QDError::eBadFormat, "bad")));
    ASSERT_EQ(QDError::eNoError, writer.writeDouble(-1.25e-7));
    ASSERT_EQ(QDError::eNoError, writer.write(uint64_t{42}));
    const std::vector<uint8_t> record(valid.getData(), valid.getData() + valid.getSize());

    // A fixed seed makes the random inputs the same on every run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::vector<uint8_t>> inputs;
    for (size_t length = 0; length <= record.size(); ++length) {
        inputs.emplace_back(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
    }
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> input = record;
        // Each random length is below record.size() + 8 and at most 255, and growing the vector
        // pads it with zero bytes.
        input.resize(static_cast<size_t>(byte(random)) % (record.size() + 8));
        for (uint8_t& b : input) {
            // About 24 bytes in 256 are overwritten with a random byte.
            if (byte(random) < 24) {
                b = static_cast<uint8_t>(byte(random));
            }
        }
        inputs.push_back(std::move(input));
    }

    for (const std::vector<uint8_t>& input : inputs) {
        // The block's heap buffer has exactly the input's size, so the sanitizer sees the first
        // byte past the end.
        const QDMemBlock block(input.data(), input.size());
        // Offsets 0 to 2 start the reader inside a record, so every count read is misaligned from
        // the start.
        for (size_t offset = 0; offset < 3; ++offset) {
            QDMemReader reader(block, offset, 0);
            QDString text;
            QDMemBlock out;
            QDResult result;
            double real = 0;
            uint64_t u64 = 0;
            for (int step = 0; step < 12 && reader.getAvailable() > 0; ++step) {
                const size_t before = reader.getAbsolutePosition();
                // Adding the offset changes which record kind each offset tries first.
                switch ((step + offset) % 5) {
                    case 0:
                        (void)reader.readString(text);
                        break;
                    case 1:
                        (void)reader.readBlock(out);
                        break;
                    case 2:
                        (void)reader.readResult(result);
                        break;
                    case 3:
                        (void)reader.readDouble(real);
                        break;
                    default:
                        (void)reader.read(u64);
                        break;
                }
                ASSERT_LE(reader.getAbsolutePosition(), block.getSize());
                // When a read leaves the position unchanged, for example a failed string, a
                // one-byte skip keeps the loop advancing. The loop's getAvailable() > 0 check
                // guarantees that skip succeeds.
                if (reader.getAbsolutePosition() == before) {
                    ASSERT_EQ(QDError::eNoError, reader.skip(1));
                }
            }
        }
    }
}
