/*
 * Checks the chunked encoder against two body sources. A block reader cut into fixed-size pieces
 * feeds tests whose output is compared byte for byte with the expected wire text. A scripted
 * source can deliver an empty buffer or fail at its end, and counts the buffers handed back to it.
 * The tests cover whole reads with a rewind, partial writes given back through unreadBuffer, the
 * error paths, and stop with buffers still given back.
 */
#include "sockets/jhttp/JHttpChunkedStreamEncoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"

namespace sockets::jhttp {
namespace {

using jscheduler::IAsyncSourceReaderListener;
using jscheduler::JAsyncBlockReader;
using jscheduler::JAsyncBuffer;
using jscheduler::JAsyncBufferPtr;
using ::testing::StartsWith;

// A body source that delivers scripted pieces (an empty one as a buffer without data), then the
// scripted end, and counts the buffers handed back to it.
class ScriptedSource : public jscheduler::JAsyncReaderBase {
public:
    // Delivered front to back, one per read; an empty string becomes an allocated buffer with zero
    // data bytes.
    std::deque<std::string> pieces;
    // Returned once pieces run out: eEnd as it is, any other code as an error with the text "disk
    // gone", so a test can see a failure passed up.
    QDResultCode end = QDError::eEnd;
    // Counts releaseBuffer calls only; unreadBuffer just drops the buffer without counting it.
    int released = 0;

    QDResult getTotalSize(uint64_t* size) override {
        *size = 0;
        return QDError::eNotFound;
    }
    QDResult reservePrefix(uint64_t n) override {
        // Adds up, so each buffer gets room for every prefix asked for; the encoder's initialize
        // asks for kPrefixRoom.
        prefix_ += n;
        return QDError::eNoError;
    }
    QDResult start(jscheduler::IScheduler*, const std::weak_ptr<IAsyncSourceReaderListener>&) override {
        return QDError::eNoError;
    }
    void stop() override {}
    QDResult read(JAsyncBufferPtr& out) override {
        if (pieces.empty()) {
            return end == QDError::eEnd ? QDResult(QDError::eEnd) : QDResult(end, "disk gone", QD_LOCATION);
        }
        out = std::make_shared<JAsyncBuffer>();
        // Allocates the prefix room plus the piece, then marks the room as prefix so getData
        // points just behind it, where the encoder can write its size line in front.
        EXPECT_EQ(QDError::eNoError, out->allocate(prefix_ + pieces.front().size()).getCode());
        EXPECT_EQ(QDError::eNoError, out->reservePrefix(prefix_).getCode());
        pieces.front().copy(reinterpret_cast<char*>(out->getData()), pieces.front().size());
        out->setDataLength(pieces.front().size());
        pieces.pop_front();
        return QDError::eNoError;
    }
    void unreadBuffer(JAsyncBufferPtr& buffer) override { buffer.reset(); }
    void releaseBuffer(JAsyncBufferPtr& buffer) override {
        ++released;
        buffer.reset();
    }
    QDResult rewind() override { return QDError::eNoError; }

private:
    uint64_t prefix_ = 0;
};

// Only the bytes not yet consumed, from getData for getDataLength.
std::string text(const JAsyncBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getDataLength());
}

// Everything the encoder delivers until its end.
std::string readAll(JHttpChunkedStreamEncoder& encoder) {
    std::string wire;
    for (;;) {
        JAsyncBufferPtr buffer;
        // Any code but eNoError ends the loop; only eEnd is expected there, so a failure shows as
        // a test error and still returns what was read so far.
        const QDResult result = encoder.read(buffer);
        if (result.getCode() != QDError::eNoError) {
            EXPECT_EQ(QDError::eEnd, result.getCode());
            return wire;
        }
        wire += text(*buffer);
        // Each buffer goes back through the encoder, which hands it on to the source.
        encoder.releaseBuffer(buffer);
    }
}

// The block reader's pieces include the prefix room: with pieceSize 25 and kPrefixRoom 20, each
// buffer carries at most 5 body bytes. start gets no scheduler and no listener, since the reads
// here are made directly.
std::shared_ptr<JHttpChunkedStreamEncoder> encoderOver(const std::string& body, uint64_t pieceSize) {
    auto source = std::make_shared<JAsyncBlockReader>();
    EXPECT_EQ(QDError::eNoError,
              source->initialize(QDMemBlock(body.data(), body.size()), pieceSize).getCode());
    auto encoder = std::make_shared<JHttpChunkedStreamEncoder>();
    EXPECT_EQ(QDError::eNoError, encoder->initialize(source).getCode());
    EXPECT_EQ(QDError::eNoError, encoder->start(nullptr, {}).getCode());
    return encoder;
}

TEST(JHttpChunkedStreamEncoder, WritesEachBufferAsAChunkAndTheLastChunk) {
    // In pieces of 4096, each buffer holds 4076 data bytes after the 20 of prefix room: two chunks
    // of 4076 (fec in hex), then one of 10000 - 8152 = 1848 (738 in hex).
    const std::string big(10000, 'q');
    const struct {
        const char* name;
        std::string body;
        uint64_t pieceSize;
        std::string wire;
    } cases[] = {
        {"two buffers", "helloabc", JHttpChunkedStreamEncoder::kPrefixRoom + 5,
         "5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n"},
        {"no data", "", 64, "0\r\n\r\n"},
        {"pieces of 4096 bytes", big, 4096,
         "fec\r\n" + big.substr(0, 4076) + "\r\nfec\r\n" + big.substr(4076, 4076) + "\r\n738\r\n" +
             big.substr(8152) + "\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoder = encoderOver(c.body, c.pieceSize);
        EXPECT_EQ(c.wire, readAll(*encoder));
        JAsyncBufferPtr buffer;
        // Past the end the encoder keeps answering eEnd rather than sending a second last chunk.
        EXPECT_EQ(QDError::eEnd, encoder->read(buffer).getCode());
        // Rewind starts the body over; the second pass must give the same wire text, last chunk
        // included.
        ASSERT_EQ(QDError::eNoError, encoder->rewind().getCode());
        EXPECT_EQ(c.wire, readAll(*encoder));
    }
}

TEST(JHttpChunkedStreamEncoder, SendsABufferGivenBackAfterAPartialWriteWithoutASecondSizeLine) {
    const auto encoder = encoderOver("helloabc", JHttpChunkedStreamEncoder::kPrefixRoom + 5);
    std::string wire;
    // Each read is written only in part: 2 bytes of "5\r\nhello", then 4 of what is left, then 1.
    // The rest of each buffer comes back on the next read with no new size line, and readAll then
    // delivers the remaining "o" and the chunks after it.
    for (const uint64_t sent : {2u, 4u, 1u}) {
        JAsyncBufferPtr buffer;
        ASSERT_EQ(QDError::eNoError, encoder->read(buffer).getCode());
        wire += text(*buffer).substr(0, sent);
        ASSERT_EQ(QDError::eNoError, buffer->consume(sent).getCode());
        // unreadBuffer takes the buffer over and leaves the caller's pointer empty.
        encoder->unreadBuffer(buffer);
        EXPECT_EQ(nullptr, buffer);
    }
    wire += readAll(*encoder);
    EXPECT_EQ("5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n", wire);
}

TEST(JHttpChunkedStreamEncoder, ReportsUnknownSizeAndRefusesEmptyBuffersAndPassesUpFailures) {
    auto source = std::make_shared<ScriptedSource>();
    // An empty piece after a real one, then an I/O failure in place of the end.
    source->pieces = {"ab", ""};
    source->end = QDError::eIOError;
    JHttpChunkedStreamEncoder encoder;
    // No start here: the reads go straight through to the source.
    ASSERT_EQ(QDError::eNoError, encoder.initialize(source).getCode());
    uint64_t size = 7;
    // The size is reported as unknown, and the 7 is overwritten with 0.
    EXPECT_EQ(QDError::eNotFound, encoder.getTotalSize(&size).getCode());
    EXPECT_EQ(0u, size);

    JAsyncBufferPtr buffer;
    ASSERT_EQ(QDError::eNoError, encoder.read(buffer).getCode());
    // The first chunk has no CR LF in front of it, because no chunk was open before it.
    EXPECT_EQ("2\r\nab", text(*buffer));
    encoder.releaseBuffer(buffer);
    // releaseBuffer on the encoder passes the buffer to the source.
    EXPECT_EQ(1, source->released);

    const QDResult empty = encoder.read(buffer);
    // The empty buffer is refused with eUnexpected and still handed back to the source, so
    // released reaches 2.
    EXPECT_EQ(QDError::eUnexpected, empty.getCode());
    EXPECT_THAT(empty.getText(), StartsWith("Chunked encoding of empty buffer at "));
    EXPECT_EQ(2, source->released);

    // The source's failure comes up with its own code and text, and the encoder adds where it was
    // returned.
    const QDResult failed = encoder.read(buffer);
    EXPECT_EQ(QDError::eIOError, failed.getCode());
    EXPECT_THAT(failed.getText(), StartsWith("disk gone"));
    EXPECT_THAT(failed.getText(), ::testing::HasSubstr("Error returned at "));
}

TEST(JHttpChunkedStreamEncoder, StopHandsGivenBackBuffersToTheSourceButKeepsTheEndBuffer) {
    auto source = std::make_shared<ScriptedSource>();
    source->pieces = {"xyz"};
    JHttpChunkedStreamEncoder encoder;
    ASSERT_EQ(QDError::eNoError, encoder.initialize(source).getCode());
    ASSERT_EQ(QDError::eNoError, encoder.start(nullptr, {}).getCode());
    JAsyncBufferPtr chunk;
    JAsyncBufferPtr last;
    ASSERT_EQ(QDError::eNoError, encoder.read(chunk).getCode());
    ASSERT_EQ(QDError::eNoError, encoder.read(last).getCode());
    // The last chunk's buffer begins with the CR LF that closes "xyz", since the chunk before it
    // was still open.
    EXPECT_EQ("\r\n0\r\n\r\n", text(*last));
    encoder.unreadBuffer(chunk);
    encoder.unreadBuffer(last);
    // Both buffers were given back, but stop hands only the chunk to the source; the end buffer
    // stays with the encoder, so released is 1.
    encoder.stop();
    EXPECT_EQ(1, source->released);
}

}  // namespace
}  // namespace sockets::jhttp
