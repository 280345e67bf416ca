// Cuts the bytes a WebSocket server sends into frames, checks each and hands it to the frame
// handler. Bytes of a frame not yet complete stay in the parser's buffer until the rest arrives.
// Every frame from the server must be unmasked, of the data kind the connection accepts (text or
// binary) and at most kMaxReceivedPayloadLength bytes long; text must be UTF-8 (each frame checked
// once whole, a character may be cut between frames, a final frame must end one), and a close frame
// must carry nothing, or a status a peer may send with an optional UTF-8 reason (RFC 6455, sections
// 5.5.1, 7.4 and 8.1).
//
// The peer's close frame, the first refusal, a failure to buffer input and the end of the stream
// each end the parser's work, reported once: the bytes it holds are dropped, later input is
// discarded, and nothing more is reported. Frames complete before the one that ended it in the same
// input are delivered first.
//
// Owns its buffer; holds the frame handler by shared pointer (in the input pipeline nothing else
// holds it). Used on the socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/IWebSocketInputFrameHandler.h"
#include "sockets/jinet/websocket/JWebSocketUtf8Validator.h"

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
    // outcomes go to the handler: the frames; the peer's close (nothing behind it follows); as
    // protocol violations with the close code to answer, a refused header (1002 with 2025, "Failed
    // to parse frame header" added), a masked frame (1002 with 2025), a frame of the kind not accepted
    // (1003 with 2017), an oversized one (1009 with 2011, as soon as its header is complete), text
    // that is not UTF-8 (1007 with 2017), a close frame with a 1-byte payload or a status a peer may
    // not send (1002 with 2025) or a reason that is not UTF-8 (1007 with 2017); or input that cannot
    // be buffered (its code, onError).
    void parse(const QDMemBlock& input);
    // The layer below found the end of the stream: unless the parser's work has ended already, the
    // handler hears onError with 2013 "WebSocket connection dropped without a close frame".
    void endOfStream();

private:
    friend class JWebSocketFrameParserTestPeer;

    // Appends input behind the bytes held; false, refused, when it cannot be buffered.
    bool store(const QDMemBlock& input);
    // Checks and delivers the frame at the reader's position; true when it was consumed, false when
    // it is incomplete or was refused.
    bool parseFrame(QDMemReader& reader);
    // The checks of a complete frame's payload (text, close); false when it was refused.
    bool checkPayload(const JWebSocketFrameHeader& header, const uint8_t* payload);
    bool checkClosePayload(const uint8_t* payload, size_t length);
    // Hands a complete frame to the handler by its opcode.
    void deliver(const JWebSocketFrameHeader& header, const uint8_t* payload);
    // Ends the parser's work, then reports.
    void refuse(const QDResult& error);
    void refuseWithClose(uint16_t closeCode, const QDResult& error);
    // Drops the consumed bytes, moving the rest to the front.
    void compact(size_t consumed);

    bool _binary;                             // binary frames accepted, else text frames
    IWebSocketInputFrameHandlerPtr _handler;  // told of every frame and refusal
    QDMemStore _buffer;  // bytes received and not yet consumed (the logical size); empty once ended
    JWebSocketUtf8Validator _textValidator;  // the text message being received, in text mode
    bool _ended = false;  // a close, refusal or end of stream was reported: input is discarded from then on
};

}  // namespace sockets::jinet
