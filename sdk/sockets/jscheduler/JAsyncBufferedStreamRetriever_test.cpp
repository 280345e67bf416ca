#include "sockets/jscheduler/JAsyncBufferedStreamRetriever.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "sockets/jscheduler/testing/JScriptedBufferReader.h"

namespace sockets::jscheduler {
namespace {

// What a caller reads from a retriever that was never started: all bytes and the answer that ended
// them.
struct ReadHere {
    std::string bytes;
    std::vector<size_t> pieces;
    QDResult end;
};

ReadHere readHere(JAsyncBufferedStreamRetriever& retriever) {
    ReadHere read;
    for (;;) {
        JAsyncBufferPtr buffer;
        read.end = retriever.read(buffer);
        if (read.end.getCode() != QDError::eNoError) {
            return read;
        }
        read.pieces.push_back(buffer->getDataLength());
        read.bytes.append(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
        retriever.releaseBuffer(buffer);
    }
}

// Without a start there is neither a scheduler nor a thread: the caller's reads pull the stream
// themselves, under the checks a send has, and a rewind lets them read it all again.
TEST(JAsyncBufferedStreamRetriever, NotStartedItIsReadOnTheCallersThread) {
    const std::string a(100, 'a');
    const std::string b(30, 'b');
    const struct {
        const char* name;
        QDResult sizeResult;
        uint64_t announced;
        QDResult streamEnd;
        std::string bytes;
        QDResultCode end;
    } cases[] = {
        {"announced and delivered", QDError::eNoError, 130, QDError::eEnd, a + b, QDError::eEnd},
        {"size unknown", QDError::eNotFound, 0, QDError::eEnd, a + b, QDError::eEnd},
        {"longer than announced", QDError::eNoError, 120, QDError::eEnd, a, QDError::eTooLong},
        {"shorter than announced", QDError::eNoError, 140, QDError::eEnd, a + b, QDError::eIncomplete},
        {"stream fails", QDError::eNoError, 200, QDError::eUnexpected, a + b, QDError::eUnexpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stream = std::make_shared<JScriptedBufferReader>(c.sizeResult, c.announced,
                                                                    std::vector<std::string>{a, b});
        stream->setEnd(c.streamEnd);
        const auto retriever = std::make_shared<JAsyncBufferedStreamRetriever>();
        // Two buffers of 64 bytes: the caller gives each back before the next read.
        ASSERT_EQ(retriever->initialize(stream, 2, 64).getCode(), QDError::eNoError);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            const ReadHere read = readHere(*retriever);
            EXPECT_EQ(read.bytes, c.bytes);
            EXPECT_EQ(read.end.getCode(), c.end);
            JAsyncBufferPtr after;
            EXPECT_EQ(retriever->read(after).getCode(), c.end);
            ASSERT_EQ(retriever->rewind().getCode(), QDError::eNoError);
        }
        EXPECT_EQ(stream->rewinds(), 2);
    }
}

// The pool bounds what a caller can hold: with every buffer out, a read has nothing to fill.
TEST(JAsyncBufferedStreamRetriever, NotStartedACallerHoldingThePoolIsAnsweredWait) {
    const auto stream = std::make_shared<JScriptedBufferReader>(
        QDError::eNoError, 192, std::vector<std::string>{std::string(192, 'x')});
    const auto retriever = std::make_shared<JAsyncBufferedStreamRetriever>();
    ASSERT_EQ(retriever->initialize(stream, 2, 64).getCode(), QDError::eNoError);
    JAsyncBufferPtr first;
    JAsyncBufferPtr second;
    ASSERT_EQ(retriever->read(first).getCode(), QDError::eNoError);
    ASSERT_EQ(retriever->read(second).getCode(), QDError::eNoError);
    JAsyncBufferPtr third;
    EXPECT_EQ(retriever->read(third).getCode(), QDError::eTimeout);

    retriever->unreadBuffer(second);
    retriever->releaseBuffer(first);
    const ReadHere rest = readHere(*retriever);
    EXPECT_EQ(rest.bytes, std::string(128, 'x'));
    EXPECT_EQ(rest.end.getCode(), QDError::eEnd);
}

}  // namespace
}  // namespace sockets::jscheduler
