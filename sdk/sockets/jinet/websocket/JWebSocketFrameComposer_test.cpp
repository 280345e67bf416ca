/*
 * Tests the frame composer against wire bytes built by hand. ScriptedRandom stands in for the
 * random-data function, handing out scripted bytes in order, so each test knows which key and ping
 * payload a frame will use. maskedFrame builds the expected form: header bytes, then the key, then
 * the payload XOR the key. The cases cover the three length forms, the opcode and FIN of each
 * operation, a fresh key per frame, the pong size limit, and the handling of failing or short
 * random data.
 */
#include "sockets/jinet/websocket/JWebSocketFrameComposer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jinet {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Hands out the scripted bytes in order, count at a time, and counts the calls.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::vector<uint8_t> bytes) : _bytes(std::move(bytes)) {}

    JWebSocketRandomDataFunction function() {
        // Each call consumes count bytes from where the last stopped; a scripted failure returns
        // before consuming any.
        return [this](size_t count, QDMemBlock& block) -> QDResult {
            ++_calls;
            if (_failure != 0) {
                return QDResult(_failure, "scripted failure");
            }
            QDMemWriter writer(block);
            const QDResultCode written = writer.writeBytes(_bytes.data() + _next, count);
            _next += count;
            return written;
        };
    }
    void fail(QDResultCode code) { _failure = code; }
    int calls() const { return _calls; }

private:
    std::vector<uint8_t> _bytes;
    size_t _next = 0;
    int _calls = 0;
    QDResultCode _failure = 0;
};

// First key handed out in every script.
const std::vector<uint8_t> kKey = {0x11, 0x22, 0x33, 0x44};

std::vector<uint8_t> bytesOf(const QDMemStore& frame) {
    return std::vector<uint8_t>(frame.getData(), frame.getData() + frame.getSize());
}

std::vector<uint8_t> payloadOf(size_t length) {
    std::vector<uint8_t> payload(length);
    for (size_t i = 0; i < length; ++i) {
        // Bytes vary with position, so a wrong key byte or offset shows in the masked output.
        payload[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return payload;
}

// The wire form written out by hand: the header bytes given, the key, the payload XOR the key.
std::vector<uint8_t> maskedFrame(std::vector<uint8_t> header, const std::vector<uint8_t>& key,
                                 const std::vector<uint8_t>& payload) {
    // The key follows the header and precedes the payload, each payload byte XORed with key[i %
    // 4].
    header.insert(header.end(), key.begin(), key.end());
    for (size_t i = 0; i < payload.size(); ++i) {
        header.push_back(payload[i] ^ key[i % 4]);
    }
    return header;
}

TEST(JWebSocketFrameComposerTest, DataFramesCarryTheLengthInTheSmallestFormToTheByte) {
    struct Case {
        size_t length;
        std::vector<uint8_t> header;  // without the key
    };
    // 0x82 is FIN with the binary opcode; 0x80 in the second byte is the mask bit. Up to 125 fits
    // in 7 bits (0xFD = 0x80 | 125), 126 to 65535 use a 16-bit extension (0xFE), and 65536 needs
    // the 64-bit one (0xFF).
    const Case cases[] = {
        {0, {0x82, 0x80}},
        {125, {0x82, 0xFD}},
        {126, {0x82, 0xFE, 0x00, 0x7E}},
        {65535, {0x82, 0xFE, 0xFF, 0xFF}},
        {65536, {0x82, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ScriptedRandom random(kKey);
        JWebSocketFrameComposer composer(true, random.function());
        const std::vector<uint8_t> payload = payloadOf(c.length);
        QDMemStore frame;
        const QDResult composed = composer.composeDataFrame(payload.data(), payload.size(), true, frame);
        ASSERT_EQ(composed.getCode(), QDError::eNoError) << composed.getText();
        EXPECT_EQ(bytesOf(frame), maskedFrame(c.header, kKey, payload));
        // The capacity is length + 14 for every case, even when the header used is shorter.
        EXPECT_EQ(frame.getCapacity(), c.length + 14);
    }
}

TEST(JWebSocketFrameComposerTest, EachOperationSetsItsOpcodeAndFinAndMasksWithAFreshKey) {
    const std::vector<uint8_t> text = {'h', 'i', '!'};
    const std::vector<uint8_t> secondKey = {0xA0, 0xB1, 0xC2, 0xD3};
    const std::vector<uint8_t> pingPayload = {9, 8, 7, 6};
    struct Case {
        const char* name;
        bool binary;
        // Random bytes the operation under test draws before its key, such as the ping's payload.
        std::vector<uint8_t> drawnBefore;  // random bytes the operation draws before its key
        std::function<QDResult(IWebSocketFrameComposer&, QDMemStore&)> compose;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"text, not final",
         false,
         {},
         [&](IWebSocketFrameComposer& c, QDMemStore& f) {
             return c.composeDataFrame(text.data(), 3, false, f);
         },
         maskedFrame({0x01, 0x83}, secondKey, text)},
        {"continuation, final",
         true,
         {},
         [&](IWebSocketFrameComposer& c, QDMemStore& f) {
             return c.composeContinuationFrame(text.data(), 3, true, f);
         },
         maskedFrame({0x80, 0x83}, secondKey, text)},
        {"ping", true, pingPayload,
         [](IWebSocketFrameComposer& c, QDMemStore& f) { return c.composePingFrame(f); },
         maskedFrame({0x89, 0x84}, secondKey, pingPayload)},
        {"pong",
         true,
         {},
         [&](IWebSocketFrameComposer& c, QDMemStore& f) { return c.composePongFrame(text.data(), 3, f); },
         maskedFrame({0x8A, 0x83}, secondKey, text)},
        {"close 1000",
         true,
         {},
         [](IWebSocketFrameComposer& c, QDMemStore& f) { return c.composeCloseFrame(1000, f); },
         maskedFrame({0x88, 0x82}, secondKey, {0x03, 0xE8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A data frame first takes kKey, so the frame under test shows that every frame draws its own.
        std::vector<uint8_t> script = kKey;
        script.insert(script.end(), c.drawnBefore.begin(), c.drawnBefore.end());
        script.insert(script.end(), secondKey.begin(), secondKey.end());
        ScriptedRandom random(script);
        JWebSocketFrameComposer composer(c.binary, random.function());
        QDMemStore frame;
        // The frame under test is composed into the same store, so the expected bytes also show
        // that it is rewritten from offset 0.
        ASSERT_EQ(composer.composeDataFrame(text.data(), 3, true, frame).getCode(), QDError::eNoError);
        const QDResult composed = c.compose(composer, frame);
        ASSERT_EQ(composed.getCode(), QDError::eNoError) << composed.getText();
        EXPECT_EQ(bytesOf(frame), c.expected);
    }
}

TEST(JWebSocketFrameComposerTest, PongOfMoreThan125BytesIsRefusedAndNothingComposed) {
    ScriptedRandom random(kKey);
    JWebSocketFrameComposer composer(true, random.function());
    const std::vector<uint8_t> payload = payloadOf(126);
    QDMemStore frame;
    // 126 bytes, one more than a small frame allows.
    const QDResult refused = composer.composePongFrame(payload.data(), payload.size(), frame);
    EXPECT_EQ(refused.getCode(), QDError::eBadParameter);
    EXPECT_THAT(refused.getText(),
                StartsWith("Parameter check \"len <= kMaxSmallFramePayloadLength\" failed at , "
                           "jwebsocketframecomposer.cpp:"));
    EXPECT_EQ(frame.getSize(), 0u);
    EXPECT_EQ(random.calls(), 0);

    ASSERT_EQ(composer.composePongFrame(payload.data(), 125, frame).getCode(), QDError::eNoError);
    // Accepted at the limit: a 2-byte header, the 4-byte key and 125 bytes.
    EXPECT_EQ(frame.getSize(), 2u + 4 + 125);
}

TEST(JWebSocketFrameComposerTest, RandomDataFailureIsHandedUpWithItsCode) {
    ScriptedRandom random(kKey);
    random.fail(QDError::ePreconditionFailed);
    JWebSocketFrameComposer composer(false, random.function());
    QDMemStore frame;
    // A close frame draws only its key, so the first draw fails.
    const QDResult failed = composer.composeCloseFrame(1000, frame);
    EXPECT_EQ(failed.getCode(), QDError::ePreconditionFailed);
    // The scripted code and text survive, with the composer's return path appended.
    EXPECT_THAT(failed.getText(), StartsWith("scripted failure\n\tError returned at "));
    EXPECT_THAT(failed.getText(), HasSubstr("jwebsocketframecomposer.cpp"));
}

TEST(JWebSocketFrameComposerTest, ShortRandomDataIsAStateFailure) {
    ScriptedRandom random({0x01, 0x02});
    JWebSocketFrameComposer composer(
        false, [&random](size_t, QDMemBlock& block) { return random.function()(2, block); });
    QDMemStore frame;
    const QDResult failed = composer.composePingFrame(frame);
    EXPECT_EQ(failed.getCode(), QDError::eBadState);
    EXPECT_THAT(failed.getText(), StartsWith("Parameter check \"bytes.getSize() >= count\" failed at "));
}

}  // namespace
}  // namespace sockets::jinet
