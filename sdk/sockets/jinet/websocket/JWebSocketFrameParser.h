// Cuts the bytes a WebSocket server sends into frames, checks each and hands it to the frame
// handler. Bytes of a frame not yet complete stay in the parser's buffer until the rest arrives.
// Every frame from the server must be unmasked, of the data kind the connection accepts (text or
// binary) and at most kMaxReceivedPayloadLength bytes long.
//
// The first refusal (or a failure to buffer input) is reported once and ends the parser's work:
// the bytes it holds are dropped, later input is discarded, and nothing more is reported. Frames
// complete before the refused one in the same input are delivered first.
//
// Known gap: text frames are delivered as they come, without a check that they are valid UTF-8.
//
// Owns its buffer; holds the frame handler by shared pointer (in the input pipeline nothing else
// holds it). Used on the socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/IWebSocketInputFrameHandler.h"

class QDMemBlock;
class QDMemReader;

namespace sockets::jinet {

class JWebSocketFrameHeader;
class JWebSocketFrameParserTestPeer;

class JWebSocketFrameParser {
public:
    // The longest payload accepted: 1 MiB.
    static constexpr uint64_t kMaxReceivedPayloadLength = 0x100000;
    // The buffer's first capacity, in bytes; it grows with the bytes held.
    static constexpr size_t kInitialBufferCapacity = 4096;

    // binary: the connection takes binary frames and refuses text ones; else the reverse.
    JWebSocketFrameParser(bool binary, IWebSocketInputFrameHandlerPtr handler);
    JWebSocketFrameParser(const JWebSocketFrameParser&) = delete;
    JWebSocketFrameParser& operator=(const JWebSocketFrameParser&) = delete;

    // Buffers input behind the bytes held and delivers every frame now complete, in order. All
    // outcomes go to the handler: the frames, the peer's close (frames behind it still follow),
    // a refused header (2025, "Failed to parse frame header" added), a masked frame (2025), a frame
    // of the kind not accepted (close code 1003 with 2017), an oversized one (2011, as soon as its
    // header is complete), or input that cannot be buffered (its code, onError).
    void parse(const QDMemBlock& input);

private:
    friend class JWebSocketFrameParserTestPeer;

    // Appends input behind the bytes held; false, refused, when it cannot be buffered.
    bool store(const QDMemBlock& input);
    // Checks and delivers the frame at the reader's position; true when it was consumed, false when
    // it is incomplete or was refused.
    bool parseFrame(QDMemReader& reader);
    // Hands a complete frame to the handler by its opcode.
    void deliver(const JWebSocketFrameHeader& header, const uint8_t* payload);
    // Ends the parser's work, then reports.
    void refuse(const QDResult& error);
    void refuseWithClose(uint16_t closeCode, const QDResult& error);
    // Drops the consumed bytes, moving the rest to the front.
    void compact(size_t consumed);

    bool _binary;                             // binary frames accepted, else text frames
    IWebSocketInputFrameHandlerPtr _handler;  // told of every frame and refusal
    QDMemStore _buffer;     // bytes received and not yet consumed (the logical size); empty once refused
    bool _refused = false;  // a refusal was reported: input is discarded from then on
};

}  // namespace sockets::jinet
