/*
 * Tests JAsyncBlockReader, which hands a memory block out as pooled JAsyncBuffer pieces.
 * readerOver initializes a reader over a string with a piece size, and readAll drains it. Each
 * test then checks one behaviour: piece lengths with and without prefix room, reuse of released
 * buffers, limits on prefix room, and unread buffers coming again in stream order. It also covers
 * restarting by rewind or start, and the copying of the secure flag and of attached data. pattern
 * gives every offset a letter that changes from one offset to the next, so a misplaced piece
 * changes the joined string.
 */
#include "sockets/jscheduler/JAsyncBlockReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// Bytes that differ from one offset to the next, so that a piece in the wrong place shows.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return bytes;
}

// Only the payload, from getData for getDataLength bytes, is taken; uncommitted prefix room in
// front of it is left out.
std::string payloadOf(const JAsyncBufferPtr& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
}

std::shared_ptr<JAsyncBlockReader> readerOver(const std::string& bytes, uint64_t pieceSize = 4096) {
    auto reader = std::make_shared<JAsyncBlockReader>();
    // The block is the string's own bytes, so the string must outlive the reader.
    EXPECT_EQ(reader->initialize(QDMemBlock(bytes.data(), bytes.size()), pieceSize).getCode(),
              QDError::eNoError);
    return reader;
}

// Reads until the reader answers something else than 2000; that answer goes to *last.
std::vector<JAsyncBufferPtr> readAll(IAsyncSourceReader& reader, QDResultCode* last) {
    std::vector<JAsyncBufferPtr> buffers;
    for (;;) {
        JAsyncBufferPtr buffer;
        const QDResult result = reader.read(buffer);
        // A failed read ends the loop without storing its buffer, so the vector holds only
        // delivered pieces.
        if (result.getCode() != QDError::eNoError) {
            *last = result.getCode();
            return buffers;
        }
        buffers.push_back(buffer);
    }
}

TEST(JAsyncBlockReaderTest, DeliversTheBlockInPiecesThatHoldThePrefixRoom) {
    struct Case {
        uint64_t prefix;
        std::vector<uint64_t> lengths;
    };
    const Case cases[] = {
        {0, {4096, 4096, 1808}},
        {16, {4080, 4080, 1840}},
    };
    const std::string source = pattern(10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const auto reader = readerOver(source);
        ASSERT_EQ(reader->reservePrefix(c.prefix).getCode(), QDError::eNoError);
        // A null scheduler is enough for these synchronous reads.
        ASSERT_EQ(reader->start(nullptr, {}).getCode(), QDError::eNoError);

        QDResultCode last = 0;
        const std::vector<JAsyncBufferPtr> buffers = readAll(*reader, &last);

        EXPECT_EQ(last, QDError::eEnd);
        std::vector<uint64_t> lengths;
        std::string delivered;
        for (const JAsyncBufferPtr& buffer : buffers) {
            lengths.push_back(buffer->getDataLength());
            delivered += payloadOf(buffer);
            // Exactly the room asked for is free in front of the payload.
            EXPECT_EQ(buffer->addPrefix(source.data(), c.prefix + 1).getCode(), QDError::eTooLong);
            EXPECT_EQ(buffer->addPrefix(source.data(), c.prefix).getCode(), QDError::eNoError);
        }
        EXPECT_THAT(lengths, ElementsAreArray(c.lengths));
        // The pieces joined in delivery order must equal the source, so no byte is lost, repeated
        // or moved.
        EXPECT_EQ(delivered, source);
    }
}

// A buffer released while nobody else holds it carries the next piece; one still held elsewhere
// keeps its bytes.
TEST(JAsyncBlockReaderTest, AReleasedBufferIsFilledAgainOnlyWhenNobodyElseHoldsIt) {
    const std::string source = pattern(10000);
    const auto reader = readerOver(source);
    ASSERT_EQ(reader->reservePrefix(16).getCode(), QDError::eNoError);
    ASSERT_EQ(reader->start(nullptr, {}).getCode(), QDError::eNoError);

    JAsyncBufferPtr buffer;
    ASSERT_EQ(reader->read(buffer).getCode(), QDError::eNoError);
    // The send stage's use of a piece: a prefix committed, the payload written out.
    ASSERT_EQ(buffer->addPrefix("12\r\n", 4).getCode(), QDError::eNoError);
    // consume first commits the 4-byte prefix, so 4 + 4080 - 100 = 3984 bytes remain when the
    // buffer is released.
    ASSERT_EQ(buffer->consume(100).getCode(), QDError::eNoError);
    const JAsyncBuffer* const first = buffer.get();
    reader->releaseBuffer(buffer);
    // releaseBuffer takes the caller's pointer and leaves it null.
    EXPECT_EQ(buffer, nullptr);

    ASSERT_EQ(reader->read(buffer).getCode(), QDError::eNoError);
    // The same object is filled again, now with the second piece and its full 16 bytes of prefix
    // room restored.
    EXPECT_EQ(buffer.get(), first);
    EXPECT_EQ(payloadOf(buffer), source.substr(4080, 4080));
    EXPECT_EQ(buffer->getSourceOffset(), 4080u);
    EXPECT_EQ(buffer->addPrefix(source.data(), 17).getCode(), QDError::eTooLong);
    EXPECT_EQ(buffer->addPrefix(source.data(), 16).getCode(), QDError::eNoError);

    // A second holder keeps the buffer out of the pool, so the next read must bring a different
    // buffer.
    const JAsyncBufferPtr stillHeld = buffer;
    reader->releaseBuffer(buffer);
    JAsyncBufferPtr last;
    ASSERT_EQ(reader->read(last).getCode(), QDError::eNoError);
    EXPECT_NE(last, stillHeld);
    // From offset 8160 the last piece holds the remaining 1840 bytes.
    EXPECT_EQ(payloadOf(last), source.substr(8160));
    stillHeld->commitPrefix();
    // The 16 prefix bytes added above were the source's first 16, so committing puts them in front
    // of the second piece.
    EXPECT_EQ(payloadOf(stillHeld), source.substr(0, 16) + source.substr(4080, 4080));
}

TEST(JAsyncBlockReaderTest, PrefixRoomIsRefusedWhenTooLargeOrWhileActive) {
    const auto reader = readerOver(pattern(100));
    const QDResult tooLarge = reader->reservePrefix(4096);
    // Room equal to the piece size is refused as well, since it would leave no payload room.
    EXPECT_EQ(tooLarge.getCode(), QDError::eTooLong);
    EXPECT_THAT(tooLarge.getText(),
                StartsWith("Attempted to reserve prefix larger than the buffer size at "));
    ASSERT_EQ(reader->reservePrefix(4000).getCode(), QDError::eNoError);
    // 4000 are already reserved, so 96 more would make 4096, the whole piece.
    EXPECT_EQ(reader->reservePrefix(96).getCode(), QDError::eTooLong);  // the total counts

    JScheduler scheduler;
    ASSERT_EQ(reader->start(&scheduler, {}).getCode(), QDError::eNoError);
    const QDResult active = reader->reservePrefix(1);
    // Once started with a scheduler, the reader refuses any change to prefix room until stop.
    EXPECT_EQ(active.getCode(), QDError::eBadState);
    EXPECT_THAT(active.getText(), StartsWith("Reader already active at "));
    reader->stop();
    EXPECT_EQ(reader->reservePrefix(1).getCode(), QDError::eNoError);
}

TEST(JAsyncBlockReaderTest, UnreadingTheSecondBufferDeliversItsBytesAgain) {
    const std::string source = pattern(10000);
    const auto reader = readerOver(source);
    JAsyncBufferPtr first;
    JAsyncBufferPtr second;
    ASSERT_EQ(reader->read(first).getCode(), QDError::eNoError);
    ASSERT_EQ(reader->read(second).getCode(), QDError::eNoError);

    // unreadBuffer also nulls the caller's pointer.
    reader->unreadBuffer(second);

    EXPECT_EQ(second, nullptr);
    JAsyncBufferPtr again;
    ASSERT_EQ(reader->read(again).getCode(), QDError::eNoError);
    // The unread buffer's bytes, from offset 4096, come again before anything new.
    EXPECT_EQ(payloadOf(again), source.substr(4096, 4096));
    JAsyncBufferPtr third;
    ASSERT_EQ(reader->read(third).getCode(), QDError::eNoError);
    EXPECT_EQ(payloadOf(third), source.substr(8192));
}

// The send stage writes part of a buffer whose chunk-size line was committed in front of it, drops
// the written part and hands the rest back: exactly that rest comes again, then the bytes after it.
TEST(JAsyncBlockReaderTest, UnreadingAPartlyWrittenBufferWithACommittedPrefixLosesAndRepeatsNothing) {
    const std::string source = pattern(10000);
    const auto reader = readerOver(source);
    ASSERT_EQ(reader->reservePrefix(16).getCode(), QDError::eNoError);
    JAsyncBufferPtr buffer;
    ASSERT_EQ(reader->read(buffer).getCode(), QDError::eNoError);
    ASSERT_EQ(buffer->addPrefix("fe0\r\n", 5).getCode(), QDError::eNoError);
    buffer->commitPrefix();
    // The payload was 5 + 4080 = 4085 bytes, so 3085 remain: source bytes 995 to 4079, after the 5
    // prefix bytes and 995 source bytes were dropped.
    ASSERT_EQ(buffer->consume(1000).getCode(), QDError::eNoError);
    const std::string rest = payloadOf(buffer);

    reader->unreadBuffer(buffer);

    JAsyncBufferPtr again;
    ASSERT_EQ(reader->read(again).getCode(), QDError::eNoError);
    EXPECT_EQ(payloadOf(again), rest);
    JAsyncBufferPtr next;
    ASSERT_EQ(reader->read(next).getCode(), QDError::eNoError);
    // After the handed-back rest, reading goes on at 4080, where the first piece ended, not at a
    // position counted from the rest's length.
    EXPECT_EQ(payloadOf(next), source.substr(4080, 4080));
}

TEST(JAsyncBlockReaderTest, BuffersHandedBackInAnyOrderComeAgainInStreamOrder) {
    const std::string source = pattern(10000);
    for (const bool firstBackFirst : {true, false}) {
        SCOPED_TRACE(firstBackFirst);
        const auto reader = readerOver(source);
        JAsyncBufferPtr first;
        JAsyncBufferPtr second;
        ASSERT_EQ(reader->read(first).getCode(), QDError::eNoError);
        ASSERT_EQ(reader->read(second).getCode(), QDError::eNoError);
        // Both orders of handing back must give the same stream, as unread buffers wait sorted by
        // source offset.
        reader->unreadBuffer(firstBackFirst ? first : second);
        reader->unreadBuffer(firstBackFirst ? second : first);

        QDResultCode last = 0;
        std::string delivered;
        for (const JAsyncBufferPtr& buffer : readAll(*reader, &last)) {
            delivered += payloadOf(buffer);
        }
        EXPECT_EQ(last, QDError::eEnd);
        EXPECT_EQ(delivered, source);
    }
}

TEST(JAsyncBlockReaderTest, RewindAndStartBeginAgainAtTheFirstByte) {
    const std::string source = pattern(10000);
    for (const bool byRewind : {true, false}) {
        SCOPED_TRACE(byRewind);
        const auto reader = readerOver(source);
        uint64_t total = 0;
        ASSERT_EQ(reader->getTotalSize(&total).getCode(), QDError::eNoError);
        EXPECT_EQ(total, 10000u);
        JAsyncBufferPtr kept;
        ASSERT_EQ(reader->read(kept).getCode(), QDError::eNoError);
        ASSERT_EQ(reader->read(kept).getCode(), QDError::eNoError);
        reader->unreadBuffer(kept);  // forgotten as well

        // Both paths drop the unread buffer and restart at byte 0; the joined result equals the
        // source only when it is not delivered a second time.
        ASSERT_EQ(byRewind ? reader->rewind().getCode() : reader->start(nullptr, {}).getCode(),
                  QDError::eNoError);

        QDResultCode last = 0;
        std::string delivered;
        for (const JAsyncBufferPtr& buffer : readAll(*reader, &last)) {
            delivered += payloadOf(buffer);
        }
        EXPECT_EQ(delivered, source);
    }
}

TEST(JAsyncBlockReaderTest, BuffersTakeTheSourceBlocksSecureFlag) {
    QDMemBlock secret("password", 8);
    secret.setSecure(true);
    JAsyncBlockReader reader;
    ASSERT_EQ(reader.initialize(secret, 4096).getCode(), QDError::eNoError);
    JAsyncBufferPtr buffer;
    ASSERT_EQ(reader.read(buffer).getCode(), QDError::eNoError);
    EXPECT_TRUE(buffer->isSecure());
    // A piece size of 0 is refused as a bad parameter.
    EXPECT_EQ(reader.initialize(secret, 0).getCode(), QDError::eBadParameter);
}

TEST(JAsyncBlockReaderTest, AttachedDataIsACopy) {
    JAsyncBlockReader reader;
    QDMemBlock out;
    EXPECT_EQ(reader.getAttachedData(out).getCode(), QDError::eNotFound);
    QDMemBlock attached("context", 7);
    attached.setSecure(true);
    ASSERT_EQ(reader.setAttachedData(attached).getCode(), QDError::eNoError);
    // The change to the caller's block after setAttachedData must not show in what getAttachedData
    // returns.
    attached.getData()[0] = 'X';
    ASSERT_EQ(reader.getAttachedData(out).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getData()), out.getSize()), "context");
    EXPECT_TRUE(out.isSecure());
}

}  // namespace
}  // namespace sockets::jscheduler
