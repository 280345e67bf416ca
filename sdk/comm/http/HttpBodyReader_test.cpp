/*
 * Tests HttpBodyReader against scripted caller readers. The cases cover filling one chunk within
 * the buffer's capacity and prefix room, passing size and rewind answers up, behavior after close,
 * carrying the secure flag over, and reading a memory upload's 4096-byte read-back through smaller
 * buffers.
 */
#include "comm/http/HttpBodyReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpSourceReader.h"
#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;
using Step = ScriptedHttpBodyReader::Step;

// A buffer of capacity bytes after a prefix room of prefix bytes, holding leftovers of a use before.
sockets::jscheduler::JAsyncBufferPtr usedBuffer(uint64_t size, uint64_t prefix) {
    auto buffer = std::make_shared<sockets::jscheduler::JAsyncBuffer>();
    EXPECT_EQ(buffer->allocate(size).getCode(), QDError::eNoError);
    EXPECT_EQ(buffer->reservePrefix(prefix).getCode(), QDError::eNoError);
    // The leftover length of 5 lets each test show that read empties the buffer first.
    buffer->setDataLength(5);
    return buffer;
}

std::string payload(const sockets::jscheduler::JAsyncBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getDataLength());
}

TEST(HttpBodyReader, FillsABufferWithOneChunkOfAtMostItsCapacity) {
    // Every failing case expects length 0. Even "abc" delivered alongside eInUse must not reach
    // the buffer.
    const struct {
        const char* name;
        Step step;
        uint64_t prefix;
        QDResultCode code;
        size_t length;  // of the buffer's payload afterwards
    } cases[] = {
        {"a short chunk", {"0123456789"}, 0, QDError::eNoError, 10},
        {"a chunk of the whole capacity", {bodyBytes(64)}, 0, QDError::eNoError, 64},
        {"the capacity less the prefix room", {bodyBytes(48)}, 16, QDError::eNoError, 48},
        {"an empty chunk is no end", {""}, 0, QDError::eNoError, 0},
        {"a chunk beyond the capacity", {bodyBytes(65)}, 0, QDError::eTooMany, 0},
        {"beyond the capacity left by the prefix room", {bodyBytes(49)}, 16, QDError::eTooMany, 0},
        {"the end", {"", QDError::eEnd}, 0, QDError::eEnd, 0},
        {"a failure, its bytes unused", {"abc", QDError::eInUse}, 0, QDError::eInUse, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream =
            std::make_shared<ScriptedHttpBodyReader>(QDError::eNoError, 0, std::vector<Step>{c.step});
        HttpBodyReader reader(stream);
        const sockets::jscheduler::JAsyncBufferPtr buffer = usedBuffer(64, c.prefix);

        EXPECT_EQ(reader.read(buffer).getCode(), c.code);
        EXPECT_EQ(buffer->getDataLength(), c.length);
        // For failures, substr(0, 0) is "", so the payload must be empty.
        EXPECT_EQ(payload(*buffer), c.step.bytes.substr(0, c.length));
        // The scripted reader records each requested maximum, which is the capacity less the
        // prefix room: 64 - 16 = 48.
        EXPECT_THAT(stream->asked(), ElementsAre(64 - c.prefix));
    }
}

TEST(HttpBodyReader, PassesTheCallerReadersAnswersUp) {
    auto stream = std::make_shared<ScriptedHttpBodyReader>(QDError::eNotFound, 0, std::vector<Step>{});
    stream->setRewindCode(QDError::eNotImplemented);
    HttpBodyReader reader(stream);
    uint64_t size = 7;
    EXPECT_EQ(reader.getSize(&size).getCode(), QDError::eNotFound);
    // The size ends at 0, not at the 7 set before the call.
    EXPECT_EQ(size, 0u);
    const QDResult rewind = reader.rewind();
    EXPECT_EQ(rewind.getCode(), QDError::eNotImplemented);
    // The rewind failure keeps the caller's code, and its text starts with "Error returned at ".
    EXPECT_THAT(rewind.getText(), StartsWith("Error returned at "));

    HttpBodyReader sized(
        std::make_shared<ScriptedHttpBodyReader>(QDError::eNoError, 1234, std::vector<Step>{}));
    EXPECT_EQ(sized.getSize(&size).getCode(), QDError::eNoError);
    EXPECT_EQ(size, 1234u);
}

TEST(HttpBodyReader, AfterCloseEveryOperationButCloseAnswers2020) {
    auto stream =
        std::make_shared<ScriptedHttpBodyReader>(QDError::eNoError, 3, ScriptedHttpBodyReader::stepsOf({3}));
    HttpBodyReader reader(stream);
    EXPECT_EQ(reader.close().getCode(), QDError::eNoError);
    // After close, the test's own pointer is the only remaining reference to the stream.
    EXPECT_EQ(stream.use_count(), 1);

    uint64_t size = 0;
    EXPECT_EQ(reader.getSize(&size).getCode(), QDError::eUnexpected);
    EXPECT_EQ(reader.read(usedBuffer(64, 0)).getCode(), QDError::eUnexpected);
    EXPECT_EQ(reader.rewind().getCode(), QDError::eUnexpected);
    // close stays harmless when called a second time.
    EXPECT_EQ(reader.close().getCode(), QDError::eNoError);
}

TEST(HttpBodyReader, ASecureChunkMakesTheBufferSecure) {
    HttpBodyReader reader(std::make_shared<ScriptedHttpBodyReader>(
        QDError::eNoError, 0, std::vector<Step>{{"password=x", QDError::eNoError, true}}));
    const sockets::jscheduler::JAsyncBufferPtr buffer = usedBuffer(64, 0);
    ASSERT_EQ(reader.read(buffer).getCode(), QDError::eNoError);
    // One secure chunk marks the buffer secure.
    EXPECT_TRUE(buffer->isSecure());
}

// An upload's body read back and sent again as a stream: its 4096-byte pieces must fit buffers the
// retriever offers with less room.
TEST(HttpBodyReader, ReadsPiecesOfABodyReadBackIntoSmallerBuffers) {
    const std::string body = bodyBytes(4096);
    IHttpBodyReaderPtr readBack;
    ASSERT_EQ(memoryUpload(body)->createBodyReader(readBack).getCode(), QDError::eNoError);
    HttpBodyReader reader(readBack);

    std::vector<uint64_t> lengths;
    std::string sent;
    const sockets::jscheduler::JAsyncBufferPtr buffer = usedBuffer(1000, 0);
    QDResult result;
    while ((result = reader.read(buffer)).getCode() == QDError::eNoError) {
        lengths.push_back(buffer->getDataLength());
        sent += payload(*buffer);
    }
    EXPECT_EQ(result.getCode(), QDError::eEnd);
    // 4096 bytes read through 1000-byte buffers arrive as four full buffers and then 96 bytes.
    EXPECT_THAT(lengths, ElementsAreArray({1000, 1000, 1000, 1000, 96}));
    EXPECT_EQ(sent, body);
}

}  // namespace
}  // namespace comm::http
