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
// Parses in place: the layer below reads straight into the parser's block (receiveSpace, then
// parseReceived), and a data frame's payload goes to the handler as a slice of that block, which
// queued entries share instead of copying. The parser writes only behind the bytes received; the
// bytes of an incomplete frame that lacks room move to the front of the block when nobody else
// shares it and it is large enough, else to a new block (of the frame's size when that is larger).
// The rest of a data frame larger than a read below can instead be received in place, in the buffer
// of the reader that takes it (receivePayloadSpace, then parsePayloadReceived): it is delivered from
// there once whole and checked, so its bytes are copied once, by the read below.
//
// Owns its block; holds the frame handler by shared pointer (in the input pipeline nothing else
// holds it). Used on the socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/websocket/IWebSocketInputFrameHandler.h"
#include "sockets/jinet/websocket/JWebSocketUtf8Validator.h"

namespace sockets::jinet {

class JWebSocketFrameHeader;
class JWebSocketFrameParserTestPeer;

class JWebSocketFrameParser {
public:
    // The longest payload accepted: 1 MiB.
    static constexpr uint64_t kMaxReceivedPayloadLength = 0x100000;
    // A block's least size, in bytes: many small frames share one block, and a frame that does not
    // fit in what is left moves (the one copy besides the reader's) at most once per block.
    static constexpr size_t kBlockCapacity = 65536;
    // The most one read below is offered, in bytes, unless it completes a larger frame whose header
    // is in: 16 KiB, a TLS record's most plaintext, so that one read takes many small frames, while
    // the bytes of an incomplete frame that may have to move stay a quarter of a block at most.
    static constexpr size_t kReadSize = 16384;

    // binary: the connection takes binary frames and refuses text ones; else the reverse.
    JWebSocketFrameParser(bool binary, IWebSocketInputFrameHandlerPtr handler);
    JWebSocketFrameParser(const JWebSocketFrameParser&) = delete;
    JWebSocketFrameParser& operator=(const JWebSocketFrameParser&) = delete;

    // Where the next bytes from below go: room bytes at space (1 or more), behind those held. False
    // once the parser's work has ended (the end was reported then), and when no block can be had,
    // which ends it now: onError with 2004 and "Failed to store data in the frame buffer".
    bool receiveSpace(uint8_t*& space, size_t& room);
    // When the frame being received is a data frame whose header is in, whose rest is larger than a
    // read below and whose payload fits in size bytes at payload: the payload bytes held are copied
    // there, and the space for the rest is behind them (room bytes, 1 or more). The block keeps room
    // to take those bytes back should they not all come. False otherwise, and when no block can be
    // had (which ends the parser's work as receiveSpace says): then receiveSpace gives the space.
    bool receivePayloadSpace(uint8_t* payload, size_t size, uint8_t*& space, size_t& room);
    // count bytes arrived at the space receivePayloadSpace last gave for payload. When they complete
    // the payload, the frame is checked and delivered from there as parseReceived would, its payload a
    // slice of the reader's buffer that no block holds: it lives only until that reader takes it, in
    // the same read. Else the bytes join those held, as parseReceived takes them.
    void parsePayloadReceived(const uint8_t* payload, size_t count);
    // count bytes arrived at the space last given: delivers every frame now complete, in order. All
    // outcomes go to the handler: the frames; the peer's close (nothing behind it follows); as
    // protocol violations with the close code to answer, a refused header (1002 with 2025, "Failed
    // to parse frame header" added), a masked frame (1002 with 2025), a frame of the kind not accepted
    // (1003 with 2017), an oversized one (1009 with 2011, as soon as its header is complete), text
    // that is not UTF-8 (1007 with 2017), a close frame with a 1-byte payload or a status a peer may
    // not send (1002 with 2025) or a reason that is not UTF-8 (1007 with 2017).
    void parseReceived(size_t count);
    // The same for bytes that are elsewhere: copies input piece by piece into the spaces and parses
    // each piece; a block that cannot be had ends the parser's work as receiveSpace says.
    void parse(const QDMemBlock& input);
    // The layer below found the end of the stream: unless the parser's work has ended already, the
    // handler hears onError with 2013 "WebSocket connection dropped without a close frame".
    void endOfStream();

private:
    friend class JWebSocketFrameParserTestPeer;

    // Checks and delivers the frame at _start; its size when it was consumed, 0 when it is
    // incomplete or was refused. An incomplete frame whose header is complete leaves its whole size
    // in _pendingSize.
    size_t parseFrame();
    // Refuses the header at _start, whose leading bytes validate refuses, with parse's reason.
    void refuseHeader();
    // The checks of a complete frame's payload (text, close); false when it was refused.
    bool checkPayload(const JWebSocketFrameHeader& header, const uint8_t* payload);
    bool checkClosePayload(const uint8_t* payload, size_t length);
    // Hands a complete frame to the handler by its opcode; a data payload goes with owner, the block
    // that holds it (null for one received in place).
    void deliver(const JWebSocketFrameHeader& header, const uint8_t* payload,
                 const std::shared_ptr<QDMemBlock>& owner);
    // Ends the parser's work when it was ended, or when the block for the pending frame cannot be
    // had; false then.
    bool prepareReceive();
    // Makes the block hold needed bytes from the first one not consumed, with room behind those
    // held; false when no block can be had.
    bool makeRoom(size_t needed);
    // Ends the parser's work, then reports.
    void refuse(const QDResult& error);
    void refuseWithClose(uint16_t closeCode, const QDResult& error);
    // Ends the parser's work: the block goes (queued slices keep it while they need it).
    void end();

    bool _binary;                             // binary frames accepted, else text frames
    IWebSocketInputFrameHandlerPtr _handler;  // told of every frame and refusal
    // The bytes received: consumed ones (which queued slices may share) before _start, the held ones
    // from _start to _end, room behind. Null before the first bytes and once ended.
    std::shared_ptr<QDMemBlock> _block;
    size_t _start = 0;  // the first byte not consumed, in _block
    size_t _end = 0;    // behind the last byte received, in _block
    // Header and payload of the incomplete frame at _start once its header is in, else 0.
    size_t _pendingSize = 0;
    JWebSocketUtf8Validator _textValidator;  // the text message being received, in text mode
    bool _ended = false;  // a close, refusal or end of stream was reported: input is discarded from then on
};

}  // namespace sockets::jinet
