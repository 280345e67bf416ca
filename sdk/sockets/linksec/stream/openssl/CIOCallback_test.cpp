/*
 * Exercises the callback against real memory readers and writers: partial reads, appending writes,
 * failures with no cursor bound, a writer at its limit, and clear. Result texts are checked by
 * prefix, which tells a failure raised in the callback apart from a cursor failure passed up.
 */
#include "sockets/linksec/stream/openssl/CIOCallback.h"

#include <gtest/gtest.h>

#include <string>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace linksec::stream::openssl {
namespace {

bool callbackStartsWith(const std::string& text, const std::string& prefix) {
    // rfind from position 0 can only match at the start, so this is a prefix test.
    return text.rfind(prefix, 0) == 0;
}

TEST(CIOCallback, ReadsWhatTheInputHoldsThenReportsItUsedUp) {
    const QDMemBlock received("abcde", 5);
    QDMemReader input(received);
    CIOCallback callback;
    callback.setInput(&input);
    EXPECT_FALSE(callback.isInputConsumed());

    uint8_t buffer[3] = {};
    uint32_t got = 99;
    // Five bytes are read three at a time: "abc" here, then the remaining "de" with got 2.
    ASSERT_EQ(callback.read(buffer, sizeof(buffer), got).getCode(), 2000u);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "abc");
    EXPECT_TRUE(callback.hasProgress());

    callback.clearProgress();
    ASSERT_EQ(callback.read(buffer, sizeof(buffer), got).getCode(), 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "de");
    EXPECT_TRUE(callback.isInputConsumed());

    // Used up: success with nothing moved, so the BIO asks OpenSSL to retry.
    callback.clearProgress();
    got = 99;
    ASSERT_EQ(callback.read(buffer, sizeof(buffer), got).getCode(), 2000u);
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(callback.hasProgress());
}

TEST(CIOCallback, WritesEveryByteAfterWhatTheOutputHolds) {
    QDMemBlock sent("head:", 5);
    // The writer begins after the five bytes the block already holds, as the expected
    // "head:record" shows.
    QDMemWriter output(sent, 5);
    CIOCallback callback;
    callback.setOutput(&output);

    uint32_t written = 0;
    ASSERT_EQ(callback.write(reinterpret_cast<const uint8_t*>("record"), 6, written).getCode(), 2000u);
    EXPECT_EQ(written, 6u);
    EXPECT_TRUE(callback.hasProgress());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.getData()), sent.getSize()), "head:record");
}

TEST(CIOCallback, FailsWithoutABoundCursor) {
    CIOCallback callback;
    uint8_t buffer[4] = {};
    uint32_t moved = 99;

    QDResult read = callback.read(buffer, sizeof(buffer), moved);
    EXPECT_EQ(read.getCode(), 2020u);
    EXPECT_TRUE(callbackStartsWith(read.getText(), "## SLS  , ciocallback.cpp:")) << read.getText();
    EXPECT_EQ(moved, 0u);
    // With no input bound the input counts as consumed, so this check cannot tell an unbound
    // callback from a finished one.
    EXPECT_TRUE(callback.isInputConsumed());

    moved = 99;
    QDResult written = callback.write(buffer, sizeof(buffer), moved);
    EXPECT_EQ(written.getCode(), 2020u);
    EXPECT_TRUE(callbackStartsWith(written.getText(), "## SLS  , ciocallback.cpp:")) << written.getText();
    EXPECT_EQ(moved, 0u);
    EXPECT_FALSE(callback.hasProgress());
}

TEST(CIOCallback, HandsUpAWriterAtItsLimit) {
    QDMemBlock sent;
    // A writer at its limit of 4 bytes refuses a 5-byte write as a whole, so written is 0 and no
    // progress is marked.
    QDMemWriter output(sent, 0, 4);
    CIOCallback callback;
    callback.setOutput(&output);

    uint32_t written = 99;
    QDResult result = callback.write(reinterpret_cast<const uint8_t*>("12345"), 5, written);
    EXPECT_EQ(result.getCode(), 2014u);
    // "Error returned at" marks a cursor failure passed up, unlike the "## SLS" text of a failure
    // raised in the callback.
    EXPECT_TRUE(callbackStartsWith(result.getText(), "Error returned at , ciocallback.cpp:"))
        << result.getText();
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(callback.hasProgress());
}

TEST(CIOCallback, ClearUnbindsBothCursors) {
    const QDMemBlock received("x", 1);
    QDMemReader input(received);
    QDMemBlock sent;
    QDMemWriter output(sent);
    CIOCallback callback;
    callback.setInput(&input);
    callback.setOutput(&output);
    callback.clear();

    uint8_t byte = 0;
    uint32_t moved = 0;
    EXPECT_TRUE(callback.isInputConsumed());
    EXPECT_EQ(callback.read(&byte, 1, moved).getCode(), 2020u);
    EXPECT_EQ(callback.write(&byte, 1, moved).getCode(), 2020u);
    // The read after clear failed before touching the reader, so its one byte is still there.
    EXPECT_EQ(input.getRemaining(), 1u);
}

}  // namespace
}  // namespace linksec::stream::openssl
