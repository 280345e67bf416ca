/*
 * Tests HttpSourceReader through real uploads built by the testing helpers. readerOf asks an
 * upload for its body reader, and readBack supplies the pieces, bytes and final result that each
 * test checks. The cases cover splitting by maxBytes, rewind, one position shared by all readers
 * of an upload, secure chunks, the empty body, and failures passed up from a scripted stream.
 */
#include "comm/http/HttpSourceReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpMessageUploader.h"
#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// EXPECT is used instead of ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
IHttpBodyReaderPtr readerOf(IHttpBodyUpload& upload) {
    IHttpBodyReaderPtr reader;
    EXPECT_EQ(upload.createBodyReader(reader).getCode(), QDError::eNoError);
    EXPECT_NE(reader, nullptr);
    return reader;
}

// The memory source delivers pieces of 4096 bytes, so a larger maxBytes still gives at most 4096
// per chunk: 10000 bytes come back as 4096, 4096 and 1808. With maxBytes 3000 over 5000 bytes, the
// first piece splits into 3000 and 1096, and then 904 follows.
TEST(HttpSourceReader, ReadsAMemoryBodyInPiecesOfAtMostTheMaximumThenEnds) {
    const struct {
        size_t size;
        uint32_t maxBytes;
        std::vector<size_t> pieces;
    } cases[] = {
        {0, 4096, {}},
        {1, 4096, {1}},
        {4096, 4096, {4096}},
        {10000, 4096, {4096, 4096, 1808}},
        {10000, 65536, {4096, 4096, 1808}},
        // The source's pieces are 4096 bytes: a smaller maximum splits each of them.
        {4096, 1000, {1000, 1000, 1000, 1000, 96}},
        {5000, 3000, {3000, 1096, 904}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, at most " + std::to_string(c.maxBytes));
        const std::string body = bodyBytes(c.size);
        const IHttpBodyReaderPtr reader = readerOf(*memoryUpload(body));
        // size starts at 1, so the check also proves that the size is written, including 0 for the
        // empty body.
        uint64_t size = 1;
        EXPECT_EQ(reader->getTotalSize(size).getCode(), QDError::eNoError);
        EXPECT_EQ(size, c.size);

        // The second pass after a rewind reads the same body again.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            const ReadBack read = readBack(*reader, c.maxBytes);
            EXPECT_EQ(read.end.getCode(), QDError::eEnd);
            EXPECT_THAT(read.pieces, ElementsAreArray(c.pieces));
            EXPECT_EQ(read.bytes, body);
            QDMemBlock chunk;
            // A read after the end must keep answering eEnd until the rewind.
            EXPECT_EQ(reader->getBodyChunk(c.maxBytes, chunk).getCode(), QDError::eEnd);
            ASSERT_EQ(reader->rewind().getCode(), QDError::eNoError);
        }
    }
}

// After only 100 bytes are taken, the other 3996 bytes of the first piece are put back. The
// expected 4096 then 904 shows that rewind also discards that part, so reading starts again at the
// first byte.
TEST(HttpSourceReader, RewindInsideASplitPieceStartsAtTheFirstByte) {
    const std::string body = bodyBytes(5000, 3);
    const IHttpBodyReaderPtr reader = readerOf(*memoryUpload(body));
    QDMemBlock chunk;
    ASSERT_EQ(reader->getBodyChunk(100, chunk).getCode(), QDError::eNoError);
    ASSERT_EQ(reader->rewind().getCode(), QDError::eNoError);

    const ReadBack read = readBack(*reader, 4096);
    EXPECT_THAT(read.pieces, ElementsAreArray({4096, 904}));
    EXPECT_EQ(read.bytes, body);
}

// Both readers wrap the same source. Once the first takes 1000 bytes, the second gets the 3096
// left of the first piece and then the final 1904 (6000 − 4096).
TEST(HttpSourceReader, ReadersOfOneUploadShareItsPosition) {
    const std::string body = bodyBytes(6000);
    const std::shared_ptr<HttpMessageUploader> upload = memoryUpload(body);
    const IHttpBodyReaderPtr first = readerOf(*upload);
    const IHttpBodyReaderPtr second = readerOf(*upload);
    QDMemBlock chunk;
    ASSERT_EQ(first->getBodyChunk(1000, chunk).getCode(), QDError::eNoError);

    const ReadBack rest = readBack(*second, 4096);
    EXPECT_THAT(rest.pieces, ElementsAreArray({3096, 1904}));
    EXPECT_EQ(rest.bytes, body.substr(1000));
}

TEST(HttpSourceReader, ASecureBodyGivesSecureChunks) {
    const IHttpBodyReaderPtr reader = readerOf(*memoryUpload("client_secret=abc", true));
    QDMemBlock chunk;
    ASSERT_EQ(reader->getBodyChunk(4096, chunk).getCode(), QDError::eNoError);
    EXPECT_TRUE(chunk.isSecure());
}

// The empty upload's reader has no source. Setting size to 7 beforehand shows that getTotalSize
// clears it even when it fails.
TEST(HttpSourceReader, WithoutASourceEveryOperationAnswers2020) {
    const IHttpBodyReaderPtr reader = readerOf(*emptyUpload());
    uint64_t size = 7;
    const QDResult total = reader->getTotalSize(size);
    EXPECT_EQ(total.getCode(), QDError::eUnexpected);
    EXPECT_THAT(total.getText(), StartsWith("Error occurred at "));
    EXPECT_EQ(size, 0u);
    QDMemBlock chunk;
    EXPECT_EQ(reader->getBodyChunk(4096, chunk).getCode(), QDError::eUnexpected);
    EXPECT_EQ(reader->rewind().getCode(), QDError::eUnexpected);
}

// The scripted stream reports its size as not known and refuses to rewind, and both answers must
// reach the caller unchanged. The maxBytes 0 check runs on a separate memory upload and fails
// before any read is made.
TEST(HttpSourceReader, FailuresOfTheSourcePassUp) {
    // A stream whose size is not known; the retriever is never started, so nothing is read.
    auto stream = std::make_shared<ScriptedHttpBodyReader>(QDError::eNotFound, 0,
                                                           ScriptedHttpBodyReader::stepsOf({10}));
    stream->setRewindCode(QDError::eNotImplemented);
    const IHttpBodyReaderPtr reader = readerOf(*streamUpload(stream));
    uint64_t size = 7;
    EXPECT_EQ(reader->getTotalSize(size).getCode(), QDError::eNotFound);
    EXPECT_EQ(size, 0u);
    const QDResult rewind = reader->rewind();
    EXPECT_EQ(rewind.getCode(), QDError::eNotImplemented);
    EXPECT_THAT(rewind.getText(), StartsWith("Error returned at "));

    QDMemBlock chunk;
    const QDResult nothing = readerOf(*memoryUpload("abc"))->getBodyChunk(0, chunk);
    EXPECT_EQ(nothing.getCode(), QDError::eBadParameter);
    EXPECT_THAT(stream->asked(), IsEmpty());
}

}  // namespace
}  // namespace comm::http
