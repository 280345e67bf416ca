/*
 * Tests the stateless HTTP helpers one table at a time: the JSON Content-Type check, the two
 * status classes, Content-Length over a list, writing text into a memory block and growing receive
 * blocks. Header lists come from headerList, which turns "Name: value" lines into a
 * JHttpHeaderList. Failure texts are matched only by their start, because a location follows the
 * word "at".
 */
#include "sockets/jhttp/JHttpUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each row is one header line, the code it must give and the start of the result text. The success
// rows use an empty start, which any text matches, so their text is never checked.
TEST(JHttpUtil, ChecksJsonContentType) {
    const struct {
        const char* field;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {"Content-Type: application/json", QDError::eNoError, ""},
        {"content-type: Application/JSON", QDError::eNoError, ""},
        {"Content-Type: application/json;charset=UTF-8", QDError::eNoError, ""},
        {"Content-Type: application/json; charset=utf-8", QDError::eNoError, ""},
        {"Content-Type: application/json ;\tCharSet=\"UTF-8\"", QDError::eNoError, ""},
        {"Content-Type: application/json; charset=\"utf\\-8\"", QDError::eNoError, ""},
        {"Content-Type: application/json; foo=\"a;b\"; charset=utf-8", QDError::eNoError, ""},
        {"Content-Type: application/json;;charset=utf-8;", QDError::eNoError, ""},
        {"Content-Type: application/json; charset=iso-8859-1", QDError::eNotFound,
         "Unexpected Content-Type in the response at "},
        {"Content-Type: application/json; charset=\"utf-8", QDError::eNotFound,
         "Unexpected Content-Type in the response at "},
        {"Content-Type: application/json; charset", QDError::eNotFound,
         "Unexpected Content-Type in the response at "},
        {"Content-Type: application/json; charset=", QDError::eNotFound,
         "Unexpected Content-Type in the response at "},
        {"Content-Type: application/jsonx", QDError::eNotFound,
         "Unexpected Content-Type in the response at "},
        {"Content-Type: application/json x", QDError::eNotFound,
         "Unexpected Content-Type in the response at "},
        {"Content-Type: application / json", QDError::eNotFound,
         "Unexpected Content-Type in the response at "},
        {"Content-Type: text/html", QDError::eNotFound, "Unexpected Content-Type in the response at "},
        {"Content-Type: ", QDError::eNotFound, "Unexpected Content-Type in the response at "},
        {"X-Type: application/json", QDError::eNotFound, "Missing Content-Type in the response at "},
    };
    // SCOPED_TRACE puts the header line into any failure message, so a failing row can be told
    // apart from the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // A one-line list. In the "X-Type" row the list has no Content-Type at all, which is the
        // only row that gives the "Missing" text.
        const QDResult result = JHttpUtil::checkJsonContentType(headerList({c.field}));
        EXPECT_EQ(c.code, result.getCode());
        EXPECT_THAT(result.getText(), StartsWith(c.text));
    }
}

TEST(JHttpUtil, ClassifiesStatuses) {
    // The values around each boundary (199/200, 299/300) and a negative copy of 204 show that both
    // classes test the exact numbers and not a digit pattern or an absolute value.
    for (int32_t status : {100, 199, 200, 204, 205, 299, 300, 304, 404, 500, -204}) {
        SCOPED_TRACE(status);
        // The expected value is worked out from the rule itself rather than read from a table, so
        // the inclusive range 200 to 299 is checked directly.
        EXPECT_EQ(status >= 200 && status < 300, JHttpUtil::isSuccessStatus(status));
        EXPECT_EQ(status == 204 || status == 205 || status == 304, JHttpUtil::isNoContentStatus(status));
    }
}

TEST(JHttpUtil, ReadsContentLengthOfAList) {
    uint64_t length = 0;
    EXPECT_EQ(QDError::eNoError,
              JHttpUtil::getContentLength(headerList({"content-length: 42"}), length).getCode());
    EXPECT_EQ(42u, length);
    // An empty list gives eNotFound. length is not checked after the failure, so nothing is
    // asserted about whether it keeps 42.
    EXPECT_EQ(QDError::eNotFound, JHttpUtil::getContentLength(headerList({}), length).getCode());
}

TEST(JHttpUtil, WritesUtf8TextWithoutTerminator) {
    QDMemBlock block;
    QDMemWriter writer(block);
    // The literal holds multibyte UTF-8 sequences. The check on the next lines expects exactly
    // those bytes in the block, with no terminator after them.
    ASSERT_EQ(QDError::eNoError, JHttpUtil::writeString("Gr\xC3\xBC\xC3\x9F", writer).getCode());
    // Writing an empty text succeeds and adds nothing, so the block holds only the first text.
    ASSERT_EQ(QDError::eNoError, JHttpUtil::writeString("", writer).getCode());
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F",
              std::string(reinterpret_cast<const char*>(block.getData()), block.getSize()));

    // The second writer is made over the same block with the arguments 0 and 3. It cannot take the
    // four bytes of "four", and the writer's eEnd comes back wrapped as a returned error.
    QDMemWriter full(block, 0, 3);
    const QDResult result = JHttpUtil::writeString("four", full);
    EXPECT_EQ(QDError::eEnd, result.getCode());
    EXPECT_THAT(result.getText(), HasSubstr("Error returned"));
}

// Each row gives a starting size, the used bytes and the size after growBuffer. Worked example for
// the row 100000/99000: 1000 bytes are free, which is not more than 2048, so the block grows. The
// step would be its own size of 100000, but it is capped at 65536, giving 165536.
TEST(JHttpUtil, GrowsReceiveBlocks) {
    const struct {
        size_t size;
        uint64_t used;
        size_t grown;
    } cases[] = {
        {0, 0, 4096},                 // at least 4096 bytes
        {1000, 0, 4096},              // 1000 free, not more than 2048
        {3000, 0, 3000},              // more than 2048 free: unchanged
        {4096, 2048, 8192},           // exactly 2048 free: grows by its size
        {4096, 2047, 4096},           // 2049 free: unchanged
        {100000, 99000, 165536},      // the step is at most 65536
        {1000000, 999999, 1048576},   // never beyond 1048576
        {1048576, 1048576, 1048576},  // full and at the limit: the caller finds no room
        {2000000, 2000000, 2000000},  // larger than the limit already: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QDMemBlock block;
        // The block is sized first, so that growBuffer sees the row's size as its current size.
        ASSERT_EQ(QDError::eNoError, block.setSize(c.size));
        ASSERT_EQ(QDError::eNoError, JHttpUtil::growBuffer(block, c.used).getCode());
        EXPECT_EQ(c.grown, block.getSize());
    }
}

}  // namespace
}  // namespace sockets::jhttp
