/*
 * Checks the WebSocket frame parser by feeding it server frames built with the shared frame
 * helpers and comparing the handler calls recorded by a JRecordingFrameHandler with the expected
 * list. Most tests are tables: each case gives its bytes, where to cut them, whether the parser
 * runs in binary or text mode, and the calls it should produce. The cases cover input cut at any
 * byte, refusals that silence the parser for good, the end of the stream, how much input stays
 * buffered, and UTF-8 checks that span fragments. The last two tests drive the in-place path,
 * where receivePayloadSpace hands out room in the caller's buffer and parsePayloadReceived
 * consumes it. The test peer reads the parser's buffered size and capacity, which the public calls
 * do not expose.
 */
#include "sockets/jinet/websocket/JWebSocketFrameParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/websocket/testing/JRecordingFrameHandler.h"
#include "sockets/jinet/websocket/testing/JWebSocketFrameParserTestPeer.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"

namespace sockets::jinet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace testing;  // NOLINT(google-build-using-namespace): the frame helpers

using Calls = std::vector<std::string>;

// Feeds bytes to a parser in pieces cut at the split points (ascending offsets).
void feed(JWebSocketFrameParser& parser, const std::vector<uint8_t>& bytes,
          const std::vector<size_t>& splits) {
    // start is where the next piece begins, and bytes.size() is appended as a last end so the
    // final piece runs to the end of the input. With size 10 and splits {3, 7}, the pieces are
    // [0,3), [3,7) and [7,10). With no splits, the whole input goes in one parse. A split of 0 or
    // of size() gives a zero-length piece, which the any-cut test relies on.
    size_t start = 0;
    std::vector<size_t> ends = splits;
    ends.push_back(bytes.size());
    for (const size_t end : ends) {
        parser.parse(QDMemBlock(bytes.data() + start, end - start));
        start = end;
    }
}

// Gives a payload whose content does not matter, only its length; the expected strings show such
// payloads as a byte count, e.g. "<200 bytes>".
std::vector<uint8_t> filled(size_t length) {
    return std::vector<uint8_t>(length, 0x5A);
}

// Expected recorded texts for refusals that several cases share; each recorded call is the event
// name followed by its numbers and text, compared as whole strings.
const std::string kMasked = "violation 1002 2025 Invalid header: received masked packet from the server";
const std::string kReserved =
    "violation 1002 2025 Invalid header: reserved bits set without a negotiated extension";
const std::string kNoFin = "violation 1002 2025 Invalid header: FIN bit not set for a control packet";
const std::string kControlLength =
    "violation 1002 2025 WebSocket control frames are limited to 125 bytes of payload";
const std::string kTooLarge =
    "violation 1009 2011 Invalid header: received packet whose size exceeds the operational limit";
const std::string kNotUtf8 = "violation 1007 2017 Text message is not valid UTF-8";

// Every case runs on a fresh parser, so each row checks one input on its own, from the first byte
// to the last call.
TEST(JWebSocketFrameParserTest, FramesAndRefusalsReachTheHandler) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<size_t> splits;
        bool binary;
        Calls expected;
    };
    // A 200-byte payload needs the 2-byte extended length and a 70000-byte one the 8-byte form.
    // The headers are therefore 4 and 10 bytes long: cut 3 falls inside the 2-byte length, and
    // cuts 2, 5 and 9 fall inside the 8-byte length.
    const std::vector<uint8_t> ext16 = serverFrame(kFinBinary, filled(200));
    const std::vector<uint8_t> ext64 = serverFrame(kFinBinary, filled(70000));
    // Rows pin several boundaries. A 1048576-byte payload is delivered, but one byte more is
    // refused from the header alone, before any payload arrives. Nothing follows a close or a
    // refusal. A UTF-8 character cut between fragments is accepted even with a ping in between, so
    // the check's state spans a message and ignores control frames. Each new message is checked
    // afresh. A bad fragment is refused before its message ends, after the earlier fragment was
    // already delivered.
    const Case cases[] = {
        {"text frame", serverFrame(kFinText, "abc"), {}, false, {"data fin 'abc'"}},
        {"split inside the 2-byte length", ext16, {1, 3, 50}, true, {"data fin <200 bytes>"}},
        {"split inside the 8-byte length", ext64, {2, 5, 9, 4000}, true, {"data fin <70000 bytes>"}},
        {"one byte at a time", serverFrame(kFinText, "hey"), {1, 2, 3, 4}, false, {"data fin 'hey'"}},
        {"two frames in one input",
         joined({serverFrame(kText, "ab"), serverFrame(kFinContinuation, "cd")}),
         {},
         false,
         {"data 'ab'", "continuation fin 'cd'"}},
        {"ping and pong",
         joined({serverFrame(kPing, "p1"), serverFrame(kPong, "")}),
         {},
         true,
         {"ping 'p1'", "pong ''"}},
        {"masked",
         joined({serverFrame(kFinText, {'x'}, {1, 2, 3, 4}), serverFrame(kFinText, "later")}),
         {},
         false,
         {kMasked}},
        {"RSV1", serverFrame(0xC1, "a"), {}, false, {kReserved}},
        {"opcode 3",
         serverFrame(0x83, "a"),
         {},
         false,
         {"violation 1002 2025 Invalid header: invalid opcode [3]"}},
        {"ping without FIN", serverFrame(0x09, "a"), {}, false, {kNoFin}},
        {"ping with length code 126", frameHeader(kPing, 5, 126), {}, false, {kControlLength}},
        {"opcode 11 with FIN",
         serverFrame(0x8B, ""),
         {},
         false,
         {"violation 1002 2025 Invalid header: invalid opcode [11]"}},
        {"opcode 11 without FIN", serverFrame(0x0B, ""), {}, false, {kNoFin}},
        {"text in binary mode",
         serverFrame(kFinText, "a"),
         {},
         true,
         {"violation 1003 2017 Textual data not supported"}},
        {"binary in text mode",
         serverFrame(kFinBinary, "a"),
         {},
         false,
         {"violation 1003 2017 Binary data not supported"}},
        {"largest payload",
         serverFrame(kFinBinary, filled(1048576)),
         {70000},
         true,
         {"data fin <1048576 bytes>"}},
        {"one byte over, header alone", frameHeader(kFinBinary, 1048577), {}, true, {kTooLarge}},
        {"close 1000",
         closeFrame(1000),
         {},
         true,
         {"close 1000 2014 WebSocket closed by peer with reason=1000"}},
        {"close 1001",
         closeFrame(1001),
         {},
         true,
         {"close 1001 2035 WebSocket closed by peer with reason=1001"}},
        {"close 3000",
         closeFrame(3000),
         {},
         true,
         {"close 3000 2001 WebSocket closed by peer with unexpected reason=3000"}},
        {"close 1005",
         closeFrame(1005),
         {},
         true,
         {"violation 1002 2025 Close frame with status 1005, which a peer may not send"}},
        {"close 999",
         closeFrame(999),
         {},
         true,
         {"violation 1002 2025 Close frame with status 999, which a peer may not send"}},
        {"close 5000",
         closeFrame(5000),
         {},
         true,
         {"violation 1002 2025 Close frame with status 5000, which a peer may not send"}},
        {"close without payload",
         serverFrame(kClose, ""),
         {},
         true,
         {"close 0 2001 WebSocket closed by peer with no close reason"}},
        {"close with one byte",
         serverFrame(kClose, "x"),
         {},
         true,
         {"violation 1002 2025 Close frame with a 1-byte payload"}},
        {"close with a reason text",
         serverFrame(kClose, std::string("\x03\xE9going away", 12)),
         {},
         true,
         {"close 1001 2035 WebSocket closed by peer with reason=1001"}},
        {"close with a reason that is not UTF-8",
         serverFrame(kClose, std::string("\x03\xE9\xC3\x28", 4)),
         {},
         true,
         {"violation 1007 2017 Close reason is not valid UTF-8"}},
        {"nothing behind a close",
         joined({closeFrame(1000), serverFrame(kFinBinary, "z")}),
         {4},
         true,
         {"close 1000 2014 WebSocket closed by peer with reason=1000"}},
        {"text that is not UTF-8", serverFrame(kFinText, "a\xC3\x28"), {}, false, {kNotUtf8}},
        {"text ending inside a character", serverFrame(kFinText, "a\xE2\x82"), {}, false, {kNotUtf8}},
        {"a bad byte fails its fragment before the message ends",
         joined({serverFrame(kText, "\xCE\xBA"), serverFrame(kContinuation, "\xED\xA0\x80")}),
         {},
         false,
         {"data '\xCE\xBA'", kNotUtf8}},
        {"a character cut between fragments",
         joined(
             {serverFrame(kText, "\xE2\x82"), serverFrame(kPing, ""), serverFrame(kFinContinuation, "\xAC")}),
         {},
         false,
         {"data '\xE2\x82'", "ping ''", "continuation fin '\xAC'"}},
        {"a new message checks afresh",
         joined({serverFrame(kFinText, "ok"), serverFrame(kFinText, "\x80")}),
         {},
         false,
         {"data fin 'ok'", kNotUtf8}},
        {"binary is not text", serverFrame(kFinBinary, "\xFF\xC0"), {}, true, {"data fin '\xFF\xC0'"}},
        {"frames before a refusal, nothing after",
         joined({serverFrame(kFinText, "ok"), serverFrame(0xC1, "a"), serverFrame(kFinText, "no")}),
         {5, 9},
         false,
         {"data fin 'ok'", kReserved}},
    };
    // SCOPED_TRACE puts the case name into any failure message. A new handler and parser are built
    // per case because a refused parser stays refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = std::make_shared<JRecordingFrameHandler>();
        JWebSocketFrameParser parser(c.binary, handler);
        feed(parser, c.bytes, c.splits);
        EXPECT_EQ(handler->calls(), c.expected);
    }
}

// Headers are read where they arrived, so a cut anywhere, inside a header or its extended length
// included, must give the calls of the whole input; leading bytes that are refused are refused as
// soon as the two are in, while a masked header is refused only once whole.
TEST(JWebSocketFrameParserTest, InputCutAtAnyByteGivesTheCallsOfTheWholeInput) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        Calls expected;
    } cases[] = {
        {"frames of every length form",
         joined({serverFrame(kText, "ab"),
                 frameHeader(kContinuation, 3, 127),
                 {'c', 'd', 'e'},
                 serverFrame(kPing, "p"),
                 serverFrame(kFinContinuation, std::string(300, 'x')),
                 closeFrame(1000)}),
         {"data 'ab'", "continuation 'cde'", "ping 'p'", "continuation fin <300 bytes>",
          "close 1000 2014 WebSocket closed by peer with reason=1000"}},
        {"refused leading bytes",
         joined({serverFrame(kFinText, "ok"), frameHeader(kPing, 5, 127)}),
         {"data fin 'ok'", kControlLength}},
        {"masked",
         joined({serverFrame(kFinText, "ok"), serverFrame(kFinText, {'x'}, {1, 2, 3, 4})}),
         {"data fin 'ok'", kMasked}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // cut goes from 0 to size inclusive, so zero-length first and last pieces are tried too;
        // ASSERT_EQ stops at the first failing cut and reports it.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            auto handler = std::make_shared<JRecordingFrameHandler>();
            JWebSocketFrameParser parser(false, handler);
            feed(parser, c.bytes, {cut});
            ASSERT_EQ(handler->calls(), c.expected) << "cut at " << cut;
        }
    }

    // The input is only the two leading bytes; the 8-byte length that code 127 announces never
    // arrives, yet the control-length refusal is already recorded.
    auto handler = std::make_shared<JRecordingFrameHandler>();
    JWebSocketFrameParser parser(false, handler);
    feed(parser, {kPing, 127}, {});
    EXPECT_THAT(handler->calls(), ElementsAre(kControlLength));
}

TEST(JWebSocketFrameParserTest, RefusedHeaderNamesTheParserAndLaterInputIsDiscarded) {
    auto handler = std::make_shared<JRecordingFrameHandler>();
    JWebSocketFrameParser parser(false, handler);
    // The refused frame and a valid frame arrive in one block; only the refusal is recorded, so
    // the rest of that same block is dropped too.
    const std::vector<uint8_t> refused = joined({serverFrame(0x83, "a"), serverFrame(kFinText, "b")});
    parser.parse(QDMemBlock(refused.data(), refused.size()));
    ASSERT_EQ(handler->fatalReports(), 1);

    const std::vector<uint8_t> later = serverFrame(kFinText, filled(5000));
    // Three more 5000-byte frames after the refusal yield no call. A buffered size of 0 and a
    // capacity below 2 show that this input is not kept either.
    for (int i = 0; i < 3; ++i) {
        parser.parse(QDMemBlock(later.data(), later.size()));
    }
    EXPECT_EQ(handler->calls().size(), 1u);
    EXPECT_EQ(JWebSocketFrameParserTestPeer::bufferedSize(parser), 0u);
    EXPECT_LT(JWebSocketFrameParserTestPeer::bufferCapacity(parser), 2u);
}

TEST(JWebSocketFrameParserTest, RefusedHeaderTextAddsTheParsersLine) {
    // A minimal handler that keeps only the text of the last violation, so the whole result text
    // can be inspected rather than the recorded summary.
    struct Recorder : IWebSocketInputFrameHandler {
        void onDataFrame(JWebSocketPayload, bool) override {}
        void onContinuationFrame(JWebSocketPayload, bool) override {}
        void onPingFrame(const uint8_t*, uint64_t) override {}
        void onPongFrame(const uint8_t*, uint64_t) override {}
        void onCloseFrame(uint16_t, const QDResult&) override {}
        void onProtocolViolation(uint16_t, const QDResult& error) override { text = error.getText(); }
        void onError(const QDResult&) override {}
        std::string text;
    };
    auto handler = std::make_shared<Recorder>();
    JWebSocketFrameParser parser(false, handler);
    const std::vector<uint8_t> bytes = serverFrame(0x83, "a");
    parser.parse(QDMemBlock(bytes.data(), bytes.size()));
    // The refusal text gains a line naming the parser's source file, beyond the header message
    // itself.
    EXPECT_THAT(handler->text, HasSubstr("\n\tFailed to parse frame header at , jwebsocketframeparser.cpp:"));
}

TEST(JWebSocketFrameParserTest, TheStreamsEndIsAnAbnormalEndUnlessTheInputEndedBefore) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        Calls expected;
    } cases[] = {
        {"inside a frame",
         joined({serverFrame(kFinBinary, "ok"), frameHeader(kFinBinary, 3), {'a', 'b'}}),
         {"data fin 'ok'", "error 2013 WebSocket connection dropped without a close frame"}},
        {"after a close", closeFrame(1000), {"close 1000 2014 WebSocket closed by peer with reason=1000"}},
        {"after a refusal", serverFrame(0xC1, "a"), {kReserved}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = std::make_shared<JRecordingFrameHandler>();
        JWebSocketFrameParser parser(true, handler);
        feed(parser, c.bytes, {});
        // endOfStream is called twice to show a second call adds nothing. After a partial frame,
        // the result is one "dropped" error. After a close or a refusal, no error is added.
        parser.endOfStream();
        parser.endOfStream();
        EXPECT_EQ(handler->calls(), c.expected);
    }
}

TEST(JWebSocketFrameParserTest, BufferKeepsOnlyThePartialFrame) {
    auto handler = std::make_shared<JRecordingFrameHandler>();
    JWebSocketFrameParser parser(true, handler);
    const std::vector<uint8_t> bytes =
        joined({serverFrame(kFinBinary, "one"), serverFrame(kFinBinary, filled(300))});
    // The first frame is 5 bytes (2-byte header, 3 payload), so this piece is that frame plus 100
    // bytes of the next.
    parser.parse(QDMemBlock(bytes.data(), 5 + 100));
    EXPECT_THAT(handler->calls(), ElementsAre("data fin 'one'"));
    // After the first frame is delivered, its bytes leave the buffer; only the 100 bytes of the
    // partial second frame remain.
    EXPECT_EQ(JWebSocketFrameParserTestPeer::bufferedSize(parser), 100u);

    // The rest of the input, from offset 105, completes the 300-byte frame and empties the buffer.
    parser.parse(QDMemBlock(bytes.data() + 105, bytes.size() - 105));
    EXPECT_THAT(handler->calls(), ElementsAre("data fin 'one'", "data fin <300 bytes>"));
    EXPECT_EQ(JWebSocketFrameParserTestPeer::bufferedSize(parser), 0u);
}

// The rest of a data frame larger than a read below goes straight to the reader's buffer, behind
// the payload bytes held, and the frame is delivered from there once whole, in a slice no block holds.
TEST(JWebSocketFrameParserTest, ALargeDataFramesPayloadIsReceivedInPlace) {
    // Records where the delivered payload starts and whether a block backs it, then records the
    // call as usual.
    struct Handler : JRecordingFrameHandler {
        void onDataFrame(JWebSocketPayload data, bool final) override {
            at = data.data;
            inBlock = data.block != nullptr;
            JRecordingFrameHandler::onDataFrame(std::move(data), final);
        }
        const uint8_t* at = nullptr;
        bool inBlock = true;
    };
    // Bytes follow i * 7, so a shift or reorder of any part shows in the final comparison.
    std::vector<uint8_t> payload(20000);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(i * 7);
    }
    const std::vector<uint8_t> bytes = serverFrame(kFinBinary, payload);
    // The header length is whatever the helper produced for 20000 bytes; held below is the part of
    // the payload that the first read brought in.
    const size_t header = bytes.size() - payload.size();
    auto handler = std::make_shared<Handler>();
    JWebSocketFrameParser parser(true, handler);
    parser.parse(QDMemBlock(bytes.data(), JWebSocketFrameParser::kReadSize));
    const size_t held = JWebSocketFrameParser::kReadSize - header;

    std::vector<uint8_t> buffer(payload.size());
    uint8_t* space = nullptr;
    size_t room = 0;
    // A buffer one byte short of the payload is refused, so the caller's buffer must hold the
    // whole payload.
    EXPECT_FALSE(parser.receivePayloadSpace(buffer.data(), payload.size() - 1, space, room));
    // The held bytes are copied to the buffer's start, and space points just past them, with room
    // for exactly the rest of the payload.
    ASSERT_TRUE(parser.receivePayloadSpace(buffer.data(), buffer.size(), space, room));
    EXPECT_EQ(space, buffer.data() + held);
    EXPECT_EQ(room, payload.size() - held);
    EXPECT_TRUE(
        std::equal(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(held), buffer.begin()));

    // Bytes that do not complete the payload go back to the block and wait there.
    std::copy_n(bytes.data() + header + held, 1000, space);
    // 1000 bytes do not finish the payload, so nothing is delivered. The buffer then holds the
    // header, the held bytes and these 1000, which is kReadSize + 1000.
    parser.parsePayloadReceived(buffer.data(), 1000);
    EXPECT_TRUE(handler->calls().empty());
    EXPECT_EQ(JWebSocketFrameParserTestPeer::bufferedSize(parser), JWebSocketFrameParser::kReadSize + 1000);

    // The buffer is zeroed before asking again. space moving to held + 1000 shows that the parser
    // re-copies everything it holds into the buffer on each call.
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_TRUE(parser.receivePayloadSpace(buffer.data(), buffer.size(), space, room));
    EXPECT_EQ(space, buffer.data() + held + 1000);
    std::copy_n(bytes.data() + header + held + 1000, room, space);
    // The last piece completes the frame. It is delivered from the caller's buffer itself, with no
    // block, and the buffer equals the payload.
    parser.parsePayloadReceived(buffer.data(), room);
    EXPECT_THAT(handler->calls(), ElementsAre("data fin <20000 bytes>"));
    EXPECT_EQ(handler->at, buffer.data());
    EXPECT_FALSE(handler->inBlock);
    EXPECT_EQ(buffer, payload);
    EXPECT_EQ(JWebSocketFrameParserTestPeer::bufferedSize(parser), 0u);

    // A frame that a read below takes whole goes through the block.
    const std::vector<uint8_t> small = serverFrame(kFinBinary, filled(JWebSocketFrameParser::kReadSize - 8));
    parser.parse(QDMemBlock(small.data(), 100));
    // With only 100 bytes of a frame that fits one read, in-place space is refused, and the caller
    // must use receiveSpace instead.
    EXPECT_FALSE(parser.receivePayloadSpace(buffer.data(), buffer.size(), space, room));
}

TEST(JWebSocketFrameParserTest, APayloadReceivedInPlaceIsCheckedBeforeItIsDelivered) {
    // Each fragment carries 20000 characters' worth of multibyte text, enough to take the in-place
    // path; the second adds one byte that makes it invalid UTF-8.
    const std::string text = multibyteText(20000);
    const std::vector<uint8_t> bytes =
        joined({serverFrame(kText, text), serverFrame(kFinContinuation, text + "\xFF")});
    auto handler = std::make_shared<JRecordingFrameHandler>();
    JWebSocketFrameParser parser(false, handler);
    // One byte over the text's size fits the larger fragment exactly.
    std::vector<uint8_t> buffer(text.size() + 1);
    size_t offset = 0;
    bool receivedInPlace = false;
    // The loop stops early once the parser reports a fatal error, since later input would be
    // discarded anyway.
    while (offset < bytes.size() && handler->fatalReports() == 0) {
        uint8_t* space = nullptr;
        size_t room = 0;
        // In-place space is tried first, and the parser's own space is used when that is refused;
        // ASSERT_TRUE requires one of them.
        const bool inPlace = parser.receivePayloadSpace(buffer.data(), buffer.size(), space, room);
        ASSERT_TRUE(inPlace || parser.receiveSpace(space, room));
        // A piece never passes the room given or the input left.
        const size_t piece = std::min(room, bytes.size() - offset);
        std::copy_n(bytes.data() + offset, piece, space);
        offset += piece;
        if (inPlace) {
            receivedInPlace = true;
            parser.parsePayloadReceived(buffer.data(), piece);
        } else {
            parser.parseReceived(piece);
        }
    }
    // Expected calls are the first fragment and then the refusal. The bad fragment, though
    // received in place, is never delivered.
    EXPECT_TRUE(receivedInPlace);
    EXPECT_THAT(handler->calls(), ElementsAre("data <" + std::to_string(text.size()) + " bytes>", kNotUtf8));
}

}  // namespace
}  // namespace sockets::jinet
