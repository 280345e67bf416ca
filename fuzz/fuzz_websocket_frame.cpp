// Arbitrary bytes from a WebSocket server, handed over in pieces: once to the frame parser alone,
// once through an input driver over an in-memory layer below, read with small and large buffers.
// The first byte picks the mode (bit 0: message, else stream), the data kind (bit 1: binary, else
// text) and the size of the pieces (the other bits). Whatever the bytes, the parser reports at most
// one refusal and nothing after it, and never holds more than one whole frame and one piece; reads
// never overrun their buffers, no message is longer than the defragmenter's cap, an error that ends
// the input is returned again on every later read, and at most one close frame is asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/websocket/JWebSocketFrameHeader.h"
#include "sockets/jinet/websocket/JWebSocketFrameParser.h"
#include "sockets/jinet/websocket/JWebSocketInputDefragmenter.h"
#include "sockets/jinet/websocket/testing/JRecordingFrameHandler.h"
#include "sockets/jinet/websocket/testing/JWebSocketFrameParserTestPeer.h"
#include "sockets/jinet/websocket/testing/JWebSocketInputRig.h"

using fuzz::check;
using sockets::jinet::JWebSocketFrameParser;
using sockets::jinet::JWebSocketFrameParserTestPeer;
using sockets::jinet::JWebSocketInputDefragmenter;
using sockets::jinet::kMaxFrameHeaderSize;
using sockets::jinet::testing::JRecordingFrameHandler;
using sockets::jinet::testing::JWebSocketInputRig;
using sockets::jinet::testing::JWebSocketRead;

namespace {

// Reads of this many bytes alternate with small ones.
constexpr uint64_t kLargeRead = 64 * 1024;
// Piece sizes run from 1 to 1 + 63 times this.
constexpr size_t kPieceStep = 67;

void parseAlone(const uint8_t* data, size_t size, size_t piece, bool binary) {
    auto handler = std::make_shared<JRecordingFrameHandler>();
    JWebSocketFrameParser parser(binary, handler);
    const size_t mostHeld = JWebSocketFrameParser::kMaxReceivedPayloadLength + kMaxFrameHeaderSize + piece;
    for (size_t offset = 0; offset < size; offset += piece) {
        parser.parse(QDMemBlock(data + offset, std::min(piece, size - offset)));
        check(JWebSocketFrameParserTestPeer::bufferedSize(parser) < mostHeld, "parser holds too much");
        check(JWebSocketFrameParserTestPeer::bufferCapacity(parser) <=
                  std::max(JWebSocketFrameParser::kBlockCapacity, 2 * mostHeld),
              "parser buffer too large");
    }
    check(handler->fatalReports() <= 1, "more than one refusal");
    check(handler->callsAfterFatal() == 0, "calls after a refusal");
}

void readThroughDriver(const uint8_t* data, size_t size, size_t piece, bool message, bool binary) {
    JWebSocketInputRig rig(message, binary);
    check(rig.created().getCode() == QDError::eNoError, "driver not made");
    rig.lower->feed(std::vector<uint8_t>(data, data + size));
    rig.lower->setReadChunk(piece);
    rig.lower->endInput();

    const uint64_t smallRead = 1 + piece % 13;
    uint64_t nextSize = smallRead;
    JWebSocketRead read;
    // Every read takes at least one byte from below or returns data, so the input bounds the loop.
    for (size_t reads = 0; reads <= 2 * size + 2; ++reads) {
        read = rig.read(nextSize);
        if (read.code == QDError::eTooLong) {
            check(message, "short buffer in stream mode");
            check(read.count > nextSize && read.count <= JWebSocketInputDefragmenter::kMaxMessageLength,
                  "bad length of the waiting message");
            nextSize = read.count;
            continue;
        }
        if (read.code != QDError::eNoError) {
            break;
        }
        check(read.count <= nextSize, "count beyond the buffer");
        check(!message || read.count <= JWebSocketInputDefragmenter::kMaxMessageLength,
              "message over the cap");
        nextSize = nextSize == kLargeRead ? smallRead : kLargeRead;
    }
    check(read.code != QDError::eNoError && read.code != QDError::eTooLong, "reads did not end");
    for (const uint64_t again : {smallRead, kLargeRead}) {
        const JWebSocketRead later = rig.read(again);
        check(later.code == read.code && later.count == 0, "end of input not kept");
    }
    check(rig.shutdownHandler->closeStatuses().size() <= 1, "more than one close frame asked for");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool message = (data[0] & 1) != 0;
    const bool binary = (data[0] & 2) != 0;
    const size_t piece = 1 + (data[0] >> 2) * kPieceStep;
    parseAlone(data + 1, size - 1, piece, binary);
    readThroughDriver(data + 1, size - 1, piece, message, binary);
    return 0;
}
