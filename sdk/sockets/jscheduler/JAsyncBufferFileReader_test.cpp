/*
 * Tests JAsyncBufferFileReader against a 10000-byte file of repeating digits, which the fixture
 * writes into a fake tree before each test. The tests cover piece lengths over two passes joined
 * by rewind, refusal once the file's modification time changes, and eUnexpected from a reader that
 * is unopened or closed. A missing file must fail to open.
 */
#include "sockets/jscheduler/JAsyncBufferFileReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/FakeTree.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/file/QDFileTime.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

JAsyncBufferPtr bufferOf(uint64_t capacity) {
    auto buffer = std::make_shared<JAsyncBuffer>();
    // Only the capacity matters here; the buffer has no prefix room.
    EXPECT_EQ(buffer->allocate(capacity).getCode(), QDError::eNoError);
    return buffer;
}

class JAsyncBufferFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < 10000; ++i) {
            content_ += static_cast<char>('0' + i % 10);
        }
        tree_.writeFile("upload", content_);
    }
    QDString path() const { return QDString(tree_.path("upload").c_str()); }

    platform::testing::FakeTree tree_;
    std::string content_;
};

TEST_F(JAsyncBufferFileReaderTest, ReadsTheFileInBufferSizedPiecesThenEnds) {
    JAsyncBufferFileReader reader;
    ASSERT_EQ(reader.open(path()).getCode(), QDError::eNoError);
    uint64_t size = 0;
    ASSERT_EQ(reader.getSize(&size).getCode(), QDError::eNoError);
    EXPECT_EQ(size, 10000u);

    // The second pass checks that rewind returns to byte 0 and clears the end state from the first
    // pass.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<uint64_t> lengths;
        std::string read;
        const JAsyncBufferPtr buffer = bufferOf(4096);
        QDResult result;
        while ((result = reader.read(buffer)).getCode() == QDError::eNoError) {
            lengths.push_back(buffer->getDataLength());
            read.append(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
        }
        EXPECT_EQ(result.getCode(), QDError::eEnd);
        // 10000 bytes in a 4096-byte buffer: 4096, 4096, then 10000 - 8192 = 1808.
        EXPECT_THAT(lengths, ElementsAre(4096, 4096, 1808));
        EXPECT_EQ(read, content_);
        ASSERT_EQ(reader.rewind().getCode(), QDError::eNoError);
    }
}

TEST_F(JAsyncBufferFileReaderTest, RefusesToGoOnWithAFileModifiedAfterOpen) {
    JAsyncBufferFileReader reader;
    ASSERT_EQ(reader.open(path()).getCode(), QDError::eNoError);
    const JAsyncBufferPtr buffer = bufferOf(4096);
    ASSERT_EQ(reader.read(buffer).getCode(), QDError::eNoError);

    QDFileTime modified;
    ASSERT_EQ(QDFile::getFileTimes(path(), nullptr, nullptr, &modified).getCode(), QDError::eNoError);
    ASSERT_EQ(modified.setTime(modified.getTime() + 10).getCode(), QDError::eNoError);
    // Only the stored modification time changes; the file's bytes stay the same.
    ASSERT_EQ(QDFile::setFileTimes(path(), nullptr, &modified).getCode(), QDError::eNoError);

    const QDResult refused = reader.read(buffer);
    EXPECT_EQ(refused.getCode(), QDError::eInUse);
    EXPECT_THAT(refused.getText(), StartsWith("File modified while being uploaded at "));
    // read sets the length to 0 before it compares the times, so the refused buffer holds no stale
    // bytes.
    EXPECT_EQ(buffer->getDataLength(), 0u);
}

TEST_F(JAsyncBufferFileReaderTest, ClosedReaderAnswersUnexpected) {
    const JAsyncBufferPtr buffer = bufferOf(16);
    uint64_t size = 0;
    const std::vector<std::function<QDResult(JAsyncBufferFileReader&)>> operations = {
        [&](JAsyncBufferFileReader& reader) { return reader.getSize(&size); },
        [&](JAsyncBufferFileReader& reader) { return reader.read(buffer); },
        [&](JAsyncBufferFileReader& reader) { return reader.rewind(); },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(i);
        // Each operation is tried on a reader that was never opened and on one that was opened and
        // closed.
        JAsyncBufferFileReader never;
        EXPECT_EQ(operations[i](never).getCode(), QDError::eUnexpected);
        JAsyncBufferFileReader closed;
        ASSERT_EQ(closed.open(path()).getCode(), QDError::eNoError);
        EXPECT_EQ(closed.close().getCode(), QDError::eNoError);
        EXPECT_EQ(operations[i](closed).getCode(), QDError::eUnexpected);
    }
}

TEST_F(JAsyncBufferFileReaderTest, AMissingFileDoesNotOpen) {
    JAsyncBufferFileReader reader;
    EXPECT_NE(reader.open(QDString(tree_.path("missing").c_str())).getCode(), QDError::eNoError);
    uint64_t size = 0;
    // A failed open leaves open_ unset, so the reader acts as if it was never opened.
    EXPECT_EQ(reader.getSize(&size).getCode(), QDError::eUnexpected);
}

}  // namespace
}  // namespace sockets::jscheduler
