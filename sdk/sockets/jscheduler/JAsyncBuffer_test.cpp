/*
 * Tests the async buffer's layout: room reserved in front of the payload, prefixes added backwards
 * into it and joined by commitPrefix, consume from the front, compaction, and wiping of moved
 * bytes in a secure buffer. It also checks clear and allocate resets, ordering of handed-back
 * buffers by source offset, and the dummy writer taking a whole payload. filled builds every test
 * buffer in the only order the buffer accepts: allocate, reserve room, then place the payload.
 */
#include "sockets/jscheduler/JAsyncBuffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "qdrt/core/QDResultCode.h"
#include "sockets/jscheduler/JAsyncBufferDummyWriter.h"

namespace sockets::jscheduler {
namespace {

using ::testing::StartsWith;

std::string bufferPayloadOf(const JAsyncBuffer& buffer) {
    // After commitPrefix this view also covers the prefix bytes.
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getDataLength());
}

// A buffer of the given capacity with prefix room and a payload in place.
std::unique_ptr<JAsyncBuffer> filled(uint64_t capacity, uint64_t room, const std::string& payload) {
    auto buffer = std::make_unique<JAsyncBuffer>();
    EXPECT_EQ(buffer->allocate(capacity).getCode(), QDError::eNoError);
    // Reserved before any data, since reservePrefix refuses a buffer that already holds data.
    EXPECT_EQ(buffer->reservePrefix(room).getCode(), QDError::eNoError);
    std::memcpy(buffer->getData(), payload.data(), payload.size());
    buffer->setDataLength(payload.size());
    return buffer;
}

TEST(JAsyncBufferTest, PrefixesAreWrittenBackwardsInFrontOfThePayload) {
    auto buffer = filled(32, 8, "payload");
    // 32 allocated minus 8 reserved leaves 24.
    EXPECT_EQ(buffer->getCapacity(), 24u);

    ASSERT_EQ(buffer->addPrefix("333", 3).getCode(), QDError::eNoError);
    // Added later, so it lands in front: "22" precedes "333".
    ASSERT_EQ(buffer->addPrefix("22", 2).getCode(), QDError::eNoError);
    EXPECT_EQ(bufferPayloadOf(*buffer), "payload");  // not yet committed
    buffer->commitPrefix();

    EXPECT_EQ(bufferPayloadOf(*buffer), "22333payload");
    // Of the 8 bytes of room, 5 were used, so 32 - 3 = 29.
    EXPECT_EQ(buffer->getCapacity(), 29u);  // the unfilled 3 bytes of room stay in front
}

TEST(JAsyncBufferTest, PrefixRefusals) {
    auto buffer = filled(16, 4, "");
    // Five bytes do not fit four bytes of room.
    const QDResult tooBig = buffer->addPrefix("12345", 5);
    EXPECT_EQ(tooBig.getCode(), QDError::eTooLong);
    EXPECT_THAT(tooBig.getText(), StartsWith("Prefix data too big at "));
    ASSERT_EQ(buffer->addPrefix("1234", 4).getCode(), QDError::eNoError);
    // The 4 bytes of room are full, so even one more byte is refused.
    EXPECT_EQ(buffer->addPrefix("5", 1).getCode(), QDError::eTooLong);

    const QDResult withPrefix = buffer->reservePrefix(2);
    EXPECT_EQ(withPrefix.getCode(), QDError::eBadState);
    EXPECT_THAT(withPrefix.getText(), StartsWith("Buffer already contains prefix data at "));

    auto holding = filled(16, 0, "x");
    const QDResult withData = holding->reservePrefix(2);
    EXPECT_EQ(withData.getCode(), QDError::eBadState);
    EXPECT_THAT(withData.getText(), StartsWith("Buffer already contains data at "));

    auto empty = filled(16, 10, "");
    // Reservations add up: 10 + 7 exceeds 16, while 10 + 6 fills the block exactly and leaves a
    // capacity of 0.
    const QDResult pastTheBlock = empty->reservePrefix(7);
    EXPECT_EQ(pastTheBlock.getCode(), QDError::eTooLong);
    EXPECT_THAT(pastTheBlock.getText(),
                StartsWith("Attempted to reserve prefix larger than the buffer size at "));
    EXPECT_EQ(empty->reservePrefix(6).getCode(), QDError::eNoError);
    EXPECT_EQ(empty->getCapacity(), 0u);
}

TEST(JAsyncBufferTest, ConsumeTakesBytesFromTheFrontOfPrefixAndPayload) {
    struct Case {
        const char* name;
        const char* prefix;
        uint64_t n;
        QDResultCode code;
        const char* left;
    };
    // A successful consume takes from the added prefix first: 1 byte of "XY"+"abcdef" leaves
    // "Yabcdef", and 8 bytes leave nothing. A refused one (7 or 9 here) leaves the view as before,
    // without the prefix.
    const Case cases[] = {
        {"nothing", "", 0, QDError::eNoError, "abcdef"},
        {"part of the payload", "", 4, QDError::eNoError, "ef"},
        {"the whole payload", "", 6, QDError::eNoError, ""},
        {"one byte too many", "", 7, QDError::eBadParameter, "abcdef"},
        {"part of the prefix", "XY", 1, QDError::eNoError, "Yabcdef"},
        {"prefix and payload", "XY", 8, QDError::eNoError, ""},
        {"past prefix and payload", "XY", 9, QDError::eBadParameter, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = filled(16, 4, "abcdef");
        ASSERT_EQ(buffer->addPrefix(c.prefix, std::strlen(c.prefix)).getCode(), QDError::eNoError);
        EXPECT_EQ(buffer->consume(c.n).getCode(), c.code);
        EXPECT_EQ(bufferPayloadOf(*buffer), c.left);
    }
}

TEST(JAsyncBufferTest, ASecureBufferWipesTheCopiesItsMovesLeaveBehind) {
    const auto blockBytes = [](const QDMemBlock& block) {
        return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
    };
    // consume moves the payload's rest to the payload start.
    auto consumed = filled(8, 0, "secret!!");
    consumed->setSecure(true);
    ASSERT_EQ(consumed->consume(5).getCode(), QDError::eNoError);
    // The 3 kept bytes moved to the start, and the 5 bytes they leave are zeroed.
    EXPECT_EQ(blockBytes(consumed->compact()), std::string("t!!\0\0\0\0\0", 8));
    // compact moves prefix and payload to the block start.
    auto compacted = filled(10, 6, "data");
    compacted->setSecure(true);
    ASSERT_EQ(compacted->addPrefix("pre", 3).getCode(), QDError::eNoError);
    // The prefix sat at offsets 3–5 and the data at 6–9. After the move to 0–6, the old bytes at
    // 7–9 are zeroed.
    EXPECT_EQ(blockBytes(compacted->compact()), std::string("predata\0\0\0", 10));
}

TEST(JAsyncBufferTest, CompactMovesPrefixAndPayloadToTheBlockStart) {
    auto buffer = filled(16, 6, "data");
    ASSERT_EQ(buffer->addPrefix("pre", 3).getCode(), QDError::eNoError);

    QDMemBlock& block = buffer->compact();

    EXPECT_EQ(block.getSize(), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.getData()), 7), "predata");
    EXPECT_EQ(bufferPayloadOf(*buffer), "predata");
    // Capacity counts the whole block once compaction has removed the front room.
    EXPECT_EQ(buffer->getCapacity(), 16u);
    ASSERT_EQ(buffer->addPrefix("x", 1).getCode(), QDError::eTooLong);  // the room is gone
}

TEST(JAsyncBufferTest, AllocateAndClearEmptyTheBuffer) {
    auto buffer = filled(16, 4, "abc");
    buffer->clear();
    EXPECT_EQ(buffer->getDataLength(), 0u);
    // clear also drops the reserved room, so capacity returns to the full 16 and room can be
    // reserved again.
    EXPECT_EQ(buffer->getCapacity(), 16u);
    ASSERT_EQ(buffer->reservePrefix(4).getCode(), QDError::eNoError);
    ASSERT_EQ(buffer->allocate(32).getCode(), QDError::eNoError);
    // allocate resets the room too: capacity is the full 32.
    EXPECT_EQ(buffer->getCapacity(), 32u);
}

TEST(JAsyncBufferTest, HandedBackBuffersWaitInSourceOrder) {
    JAsyncBufferList waiting;
    for (uint64_t offset : {4096u, 0u, 12288u, 8192u}) {
        auto buffer = std::make_shared<JAsyncBuffer>();
        buffer->setSourceOffset(offset);
        // Inserted out of order, the list ends in ascending source offset.
        insertInSourceOrder(waiting, buffer);
    }
    std::string order;
    for (const JAsyncBufferPtr& buffer : waiting) {
        order += std::to_string(buffer->getSourceOffset()) + " ";
    }
    EXPECT_EQ(order, "0 4096 8192 12288 ");
}

TEST(JAsyncBufferDummyWriterTest, TakesTheWholePayload) {
    const JAsyncBufferPtr buffer = filled(16, 0, "discard me");
    JAsyncBufferDummyWriter writer;
    uint64_t written = 0;
    EXPECT_EQ(writer.write(buffer, &written).getCode(), QDError::eNoError);
    // "discard me" is 10 bytes, all taken and consumed.
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(buffer->getDataLength(), 0u);
}

}  // namespace
}  // namespace sockets::jscheduler
