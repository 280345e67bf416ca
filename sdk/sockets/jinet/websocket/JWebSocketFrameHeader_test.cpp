/*
 * Tests the header's checks and encoding: the order in which validate refuses leading bytes, the
 * length code create picks, a serialize and parse round trip, parse's need for every header byte,
 * and setters that touch only their bits. parseBytes runs parse over a vector through a block and
 * a reader.
 */
#include "sockets/jinet/websocket/JWebSocketFrameHeader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jinet {
namespace {

using ::testing::StartsWith;

// The block and reader see the vector's bytes only while this call runs, and each parse gets its
// own reader starting at the first byte.
QDResult parseBytes(const std::vector<uint8_t>& bytes, JWebSocketFrameHeaderPtr& header) {
    const QDMemBlock block(bytes.data(), bytes.size());
    QDMemReader reader(block);
    return JWebSocketFrameHeader::parse(reader, header);
}

TEST(JWebSocketFrameHeaderTest, ValidateAppliesTheChecksInOrder) {
    struct Case {
        uint8_t first;
        uint8_t second;
        const char* text;  // null: accepted
    };
    // 0x80 0x7F passes because continuation is not a control frame, so code 127 is allowed. 0x99
    // has RSV3 and a control code of 126, and the reserved bits are reported first. 0x0B and 0x8B
    // 0x7F are refused for FIN and for length before their invalid opcode 11 is reached. 0x07 is
    // not a control frame, so only its opcode 7 fails.
    const Case cases[] = {
        {0x81, 0x05, nullptr},
        {0x80, 0x7F, nullptr},
        {0x8A, 0x7D, nullptr},
        {0xC1, 0x05, "Invalid header: reserved bits set without a negotiated extension"},
        {0x99, 0x7E, "Invalid header: reserved bits set without a negotiated extension"},
        {0x09, 0x00, "Invalid header: FIN bit not set for a control packet"},
        {0x0B, 0x7E, "Invalid header: FIN bit not set for a control packet"},
        {0x89, 0x7E, "WebSocket control frames are limited to 125 bytes of payload"},
        {0x8B, 0x7F, "WebSocket control frames are limited to 125 bytes of payload"},
        {0x8B, 0x00, "Invalid header: invalid opcode [11]"},
        {0x83, 0x00, "Invalid header: invalid opcode [3]"},
        {0x07, 0x7F, "Invalid header: invalid opcode [7]"},
    };
    for (const Case& c : cases) {
        // Prints both bytes in hex so a failing case can be told apart.
        SCOPED_TRACE(::testing::Message() << std::hex << int{c.first} << " " << int{c.second});
        const QDResult checked = JWebSocketFrameHeader::validate(c.first, c.second);
        if (c.text == nullptr) {
            EXPECT_EQ(checked.getCode(), QDError::eNoError);
        } else {
            EXPECT_EQ(checked.getCode(), QDError::eBadProtocol);
            EXPECT_STREQ(checked.getText(), c.text);
        }
    }
}

TEST(JWebSocketFrameHeaderTest, CreateChoosesTheLengthCodeAndSerializesRoundTrip) {
    struct Case {
        uint64_t length;
        uint8_t lengthCode;
        size_t size;
    };
    // Each entry is the length, the expected code and the bytes written. The 2 leading bytes and
    // the 4-byte key give 6, a 2-byte length gives 8 and an 8-byte length gives 14; 125/126 and
    // 65535/65536 are the boundaries.
    const Case cases[] = {{0, 0, 6}, {125, 125, 6}, {126, 126, 8}, {65535, 126, 8}, {65536, 127, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        JWebSocketFrameHeaderPtr made;
        // Opcode 0x12 keeps only its low four bits, so the header reads opcode 2.
        ASSERT_EQ(JWebSocketFrameHeader::create(false, 0x12, 0xA1B2C3D4, c.length, made).getCode(),
                  QDError::eNoError);
        EXPECT_FALSE(made->isFinal());
        EXPECT_EQ(made->getOpcode(), 2);
        EXPECT_TRUE(made->isMasked());
        EXPECT_EQ(made->getLengthCode(), c.lengthCode);
        EXPECT_EQ(made->getSerializedSize(), c.size);

        QDMemStore wire;
        QDMemWriter writer(wire);
        ASSERT_EQ(made->serialize(writer).getCode(), QDError::eNoError);
        ASSERT_EQ(wire.getSize(), c.size);
        // The key's first byte sits four bytes from the end, so the writer puts 0xA1, its most
        // significant byte, first.
        EXPECT_EQ(wire.getData()[c.size - 4], 0xA1);

        JWebSocketFrameHeaderPtr parsed;
        // The written bytes are copied into a vector so they are parsed as a received header would
        // be.
        ASSERT_EQ(parseBytes(std::vector<uint8_t>(wire.getData(), wire.getData() + wire.getSize()), parsed)
                      .getCode(),
                  QDError::eNoError);
        EXPECT_EQ(parsed->getPayloadLength(), c.length);
        EXPECT_EQ(parsed->getMaskingKey(), 0xA1B2C3D4u);
        EXPECT_EQ(parsed->getLengthCode(), c.lengthCode);
    }
}

TEST(JWebSocketFrameHeaderTest, ParseNeedsTheWholeHeaderAndTakesExtendedLengthsAsTheyAre) {
    // FIN and binary, mask set, code 127, an 8-byte length of 5 and the key bytes 01 02 03 04: 14
    // bytes, the longest header.
    const std::vector<uint8_t> header = {0x82, 0xFF, 0, 0, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4};
    // Every prefix fails with eEnd: cuts 0 and 1 at the leading reads, cuts 2 to 13 at the skip.
    // parsed stays null throughout.
    for (size_t cut = 0; cut < header.size(); ++cut) {
        SCOPED_TRACE(cut);
        JWebSocketFrameHeaderPtr parsed;
        EXPECT_EQ(parseBytes(std::vector<uint8_t>(header.begin(), header.begin() + cut), parsed).getCode(),
                  QDError::eEnd);
        EXPECT_EQ(parsed, nullptr);
    }
    JWebSocketFrameHeaderPtr parsed;
    ASSERT_EQ(parseBytes(header, parsed).getCode(), QDError::eNoError);
    EXPECT_EQ(parsed->getPayloadLength(), 5u);
    // Code 127 is kept even though 5 would fit in the code itself.
    EXPECT_EQ(parsed->getLengthCode(), 127);
    EXPECT_EQ(parsed->getMaskingKey(), 0x01020304u);

    // 0xF1 has all three reserved bits set.
    const QDResult bad = parseBytes({0xF1, 0x05}, parsed);
    EXPECT_EQ(bad.getCode(), QDError::eBadProtocol);
    EXPECT_THAT(bad.getText(), StartsWith("Invalid header: reserved bits set"));
}

TEST(JWebSocketFrameHeaderTest, SettersChangeOnlyTheirBits) {
    JWebSocketFrameHeaderPtr header;
    // A text frame with FIN and length code 125, unmasked.
    ASSERT_EQ(parseBytes({0x81, 0x7D}, header).getCode(), QDError::eNoError);
    header->setFinal(false);
    // 0x1A loses its high bits and becomes 0x0A, pong, which sets the control bit.
    header->setOpcode(0x1A);
    header->setMasked(true);
    EXPECT_FALSE(header->isFinal());
    EXPECT_EQ(header->getOpcode(), 0x0A);
    EXPECT_TRUE(header->isControl());
    EXPECT_EQ(header->getLengthCode(), 0x7D);
    // 0xFE is cut by the code mask to 0x7E, while the mask bit set earlier stays.
    header->setLengthCode(0xFE);
    EXPECT_TRUE(header->isMasked());
    EXPECT_EQ(header->getLengthCode(), 0x7E);
    EXPECT_FALSE(header->isRsv1() || header->isRsv2() || header->isRsv3());
}

}  // namespace
}  // namespace sockets::jinet
