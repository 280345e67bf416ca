/*
 * Checks the bytes the composer writes: an empty frame compared byte for byte, and a payload frame
 * whose CRC is recomputed and expected most significant byte first. It also checks that zero
 * fields and a null payload with a size are refused, and that a payload lying inside the block
 * being filled is framed as if it were a separate copy.
 */
#include "qdrt/codec/CommonMessageComposer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qdrt/codec/QDCrc32.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemStore.h"

namespace {

// The component whose four bytes in memory are the letters of tag.
uint32_t componentOf(const char* tag) {
    // The component keeps the tag's characters in memory order, which is the order the composer
    // writes them in.
    uint32_t component = 0;
    std::memcpy(&component, tag, sizeof(component));
    return component;
}

std::vector<uint8_t> bytesOf(const QDMemBlock& block) {
    return std::vector<uint8_t>(block.getData(), block.getData() + block.getSize());
}

}  // namespace

TEST(CommonMessageComposer, EmptyOautFrame) {
    QDMemBlock out;
    const CommonMessageComposer composer(componentOf("OAUT"), 1, 1);
    const uint8_t none = 0;
    ASSERT_EQ(QDError::eNoError, composer.compose(&none, 0, out).getCode());
    // Expected header: the CRC, the tag letters as they lie in memory, version and kind most
    // significant byte first, then four zero bytes.
    EXPECT_EQ((std::vector<uint8_t>{0xC5, 0x70, 0x57, 0xB3, 'O', 'A', 'U', 'T', 0x00, 0x01, 0x00, 0x01, 0x00,
                                    0x00, 0x00, 0x00}),
              bytesOf(out));
    // A null payload is accepted when its size is 0.
    EXPECT_EQ(QDError::eNoError, composer.compose(nullptr, 0, out).getCode());
}

TEST(CommonMessageComposer, FrameWithPayloadOverwritesTheBlock) {
    // The 100 bytes of 0xEE show that compose resizes the block to 19 bytes and leaves nothing of
    // its old content.
    QDMemStore out(4096);
    ASSERT_EQ(QDError::eNoError, out.setSize(100));
    std::memset(out.getData(), 0xEE, 100);
    const CommonMessageComposer composer(componentOf("TEST"), 0x0102, 0x0304);
    const uint8_t payload[] = {'h', 'i', '!'};
    ASSERT_EQ(QDError::eNoError, composer.compose(payload, sizeof(payload), out).getCode());

    const std::vector<uint8_t> bytes = bytesOf(out);
    ASSERT_EQ(19u, bytes.size());
    // The CRC covers the 15 bytes after its slot.
    const uint32_t crc = qdCrc32(bytes.data() + 4, bytes.size() - 4);
    EXPECT_EQ((std::vector<uint8_t>{static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                                    static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc), 'T', 'E', 'S',
                                    'T', 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 'h', 'i', '!'}),
              bytes);
}

TEST(CommonMessageComposer, RefusesZeroFields) {
    struct Case {
        uint32_t component;
        uint16_t version;
        uint16_t kind;
    };
    const Case cases[] = {{0, 1, 1}, {componentOf("OAUT"), 0, 1}, {componentOf("OAUT"), 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.component << " " << c.version << " " << c.kind);
        // The block's "keep" must survive each refusal, since the field check comes before any
        // write.
        QDMemBlock out("keep", 4);
        const QDResult result =
            CommonMessageComposer(c.component, c.version, c.kind).compose(nullptr, 0, out);
        EXPECT_EQ(QDError::ePreconditionFailed, result.getCode());
        EXPECT_THAT(result.getText(),
                    ::testing::StartsWith("Error returned at , commonmessagecomposer.cpp:"));
        EXPECT_TRUE(out == QDMemBlock("keep", 4));
    }
    QDMemBlock out;
    // With non-zero fields, the null payload with size 1 reaches the null check.
    EXPECT_EQ(QDError::eNullPointer, CommonMessageComposer(1, 1, 1).compose(nullptr, 1, out).getCode());
}

TEST(CommonMessageComposer, FramesAPayloadTakenFromTheBlockItFills) {
    const CommonMessageComposer composer(componentOf("TEST"), 1, 1);
    QDMemBlock expected;
    ASSERT_EQ(composer.compose(reinterpret_cast<const uint8_t*>("hello"), 5, expected).getCode(),
              QDError::eNoError);

    QDMemBlock block;
    ASSERT_EQ(block.assign("xxhello", 7).getCode(), QDError::eNoError);
    // The payload starts two bytes into the very block being filled, and the result must equal the
    // frame of a separate "hello".
    ASSERT_EQ(composer.compose(block.getData() + 2, 5, block).getCode(), QDError::eNoError);
    EXPECT_EQ(bytesOf(block), bytesOf(expected));
}
