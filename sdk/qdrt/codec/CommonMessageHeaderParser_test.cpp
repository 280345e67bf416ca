/*
 * Tests the parser against frames made by the composer: reading a good frame, each failure text,
 * and that any single flipped bit fails the checksum. It also checks that a rejected frame's
 * fields stay readable while the payload remains the last good frame's. Header edits are resealed
 * with a fresh CRC so that only the intended check fails.
 */
#include "qdrt/codec/CommonMessageHeaderParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qdrt/codec/CommonMessageComposer.h"
#include "qdrt/codec/QDCrc32.h"
#include "qdrt/memory/QDMemBlock.h"

namespace {

uint32_t parserComponentOf(const char* tag) {
    uint32_t component = 0;
    std::memcpy(&component, tag, sizeof(component));
    return component;
}

QDMemBlock frameOf(const char* tag, uint16_t version, uint16_t kind, const std::string& payload) {
    QDMemBlock out;
    EXPECT_EQ(QDError::eNoError,
              CommonMessageComposer(parserComponentOf(tag), version, kind)
                  .compose(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), out)
                  .getCode());
    return out;
}

// Rewrites the CRC after a change to the header, so that only the change is wrong.
void resealFrame(QDMemBlock& frame) {
    // Written most significant byte first into bytes 0 to 3, matching how the parser reads the
    // stored CRC.
    const uint32_t crc = qdCrc32(frame.getData() + 4, frame.getSize() - 4);
    for (int i = 0; i < 4; ++i) {
        frame.getData()[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
}

}  // namespace

TEST(CommonMessageHeaderParser, ParsesAFrame) {
    const QDMemBlock frame = frameOf("OAUT", 2, 1, "payload");
    CommonMessageHeaderParser parser(parserComponentOf("OAUT"), 1);
    ASSERT_EQ(QDError::eNoError, parser.parse(frame).getCode());
    EXPECT_EQ(parserComponentOf("OAUT"), parser.getComponent());
    EXPECT_EQ(2, parser.getVersion());
    EXPECT_EQ(1, parser.getKind());
    // The payload pointer lies 16 bytes into the parsed block, not in a copy.
    EXPECT_EQ(frame.getData() + 16, parser.getPayload());
    EXPECT_EQ(7u, parser.getPayloadSize());
    EXPECT_EQ(0, std::memcmp("payload", parser.getPayload(), 7));

    // A parser that has not yet parsed anything reports 0 and a null payload.
    CommonMessageHeaderParser any;
    EXPECT_EQ(0u, any.getComponent());
    EXPECT_EQ(nullptr, any.getPayload());
    ASSERT_EQ(QDError::eNoError, any.parse(frameOf("ABCD", 9, 7, "")).getCode());
    EXPECT_EQ(0u, any.getPayloadSize());
}

TEST(CommonMessageHeaderParser, FailureTexts) {
    QDMemBlock kindZero = frameOf("OAUT", 1, 1, "x");
    // Byte 11 is the low byte of the kind, so kind 1 becomes 0.
    kindZero.getData()[11] = 0;
    resealFrame(kindZero);
    QDMemBlock reserved = frameOf("OAUT", 1, 1, "x");
    // Byte 13 lies in the four reserved bytes after the kind.
    reserved.getData()[13] = 0x55;
    resealFrame(reserved);

    struct Case {
        const char* name;
        QDMemBlock frame;
        uint32_t component;
        uint16_t kind;
        const char* text;
    };
    // The 15-byte case cuts an empty frame one byte short of its header. An empty text marks the
    // case that must pass.
    const Case cases[] = {
        {"15 bytes", QDMemBlock(frameOf("OAUT", 1, 1, "").getData(), 15), 0, 0, "Message too short at "},
        {"kind 0", kindZero, 0, 0, "Invalid message kind at "},
        {"component", frameOf("OAUX", 1, 1, ""), parserComponentOf("OAUT"), 0,
         "Message component mismatch at "},
        {"kind", frameOf("OAUT", 1, 2, ""), parserComponentOf("OAUT"), 1, "Message kind mismatch at "},
        {"reserved bytes are not tested", reserved, parserComponentOf("OAUT"), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommonMessageHeaderParser parser(c.component, c.kind);
        const QDResult result = parser.parse(c.frame.getData(), c.frame.getSize());
        if (*c.text == '\0') {
            EXPECT_EQ(QDError::eNoError, result.getCode());
            continue;
        }
        EXPECT_EQ(QDError::eBadFormat, result.getCode());
        // The text is the message followed by ", " and the location from QD_LOCATION.
        EXPECT_THAT(result.getText(),
                    ::testing::StartsWith(std::string(c.text) + ", commonmessageheaderparser.cpp:"));
        // Each case uses a fresh parser, so a failure must leave the payload at its initial null
        // and size 0.
        EXPECT_EQ(nullptr, parser.getPayload());
        EXPECT_EQ(0u, parser.getPayloadSize());
    }
}

TEST(CommonMessageHeaderParser, EveryFlippedBitFailsTheChecksum) {
    const QDMemBlock frame = frameOf("OAUT", 1, 1, "state");
    // The 21-byte frame (16 header bytes, 5 payload bytes) gives 168 flips, including flips inside
    // the stored CRC itself.
    for (size_t bit = 0; bit < frame.getSize() * 8; ++bit) {
        SCOPED_TRACE(bit);
        QDMemBlock damaged(frame);
        damaged.getData()[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        CommonMessageHeaderParser parser;
        const QDResult result = parser.parse(damaged);
        EXPECT_EQ(QDError::eBadFormat, result.getCode());
        EXPECT_THAT(result.getText(), ::testing::StartsWith("Message checksum incorrect at "));
    }
}

TEST(CommonMessageHeaderParser, RejectedFrameFieldsStayReadable) {
    const QDMemBlock good = frameOf("OAUT", 1, 1, "ok");
    // Component 0 accepts any component; only kind 1 is expected.
    CommonMessageHeaderParser parser(0, 1);
    ASSERT_EQ(QDError::eNoError, parser.parse(good).getCode());

    // Kind 5 passes the checksum but fails the kind test.
    const QDResult result = parser.parse(frameOf("OAUT", 3, 5, "other"));
    EXPECT_EQ(QDError::eBadFormat, result.getCode());
    EXPECT_THAT(result.getText(),
                ::testing::HasSubstr("Message kind mismatch at , commonmessageheaderparser.cpp:"));
    EXPECT_THAT(result.getText(), ::testing::HasSubstr("Error returned at , commonmessageheaderparser.cpp:"));
    // Version 3 and kind 5 come from the rejected frame, not the good one.
    EXPECT_EQ(3, parser.getVersion());
    EXPECT_EQ(5, parser.getKind());
    // The payload is still the last good frame's.
    EXPECT_EQ(good.getData() + 16, parser.getPayload());
    EXPECT_EQ(2u, parser.getPayloadSize());
}
