/*
 * Parses frames in place, in the block it lends to the layer below. receiveSpace and parseReceived
 * form the usual loop: prepareReceive makes room through makeRoom, the bytes land behind _end, and
 * parseFrame consumes each complete frame from _start, while _pendingSize records the size of one
 * still incomplete. A large data frame can instead finish in a caller's buffer through
 * receivePayloadSpace and parsePayloadReceived. Every refusal and the peer's close set _ended
 * before the handler hears of them, and end then drops the block and zeroes the indices.
 */
#include "sockets/jinet/websocket/JWebSocketFrameParser.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"
#include "sockets/jinet/websocket/JWebSocketCloseCodes.h"
#include "sockets/jinet/websocket/JWebSocketFrameHeader.h"

namespace sockets::jinet {

// _block stays null until the first receive asks for room.
JWebSocketFrameParser::JWebSocketFrameParser(bool binary, IWebSocketInputFrameHandlerPtr handler)
    : _binary(binary), _handler(std::move(handler)) {}

bool JWebSocketFrameParser::receiveSpace(uint8_t*& space, size_t& room) {
    if (!prepareReceive()) {
        return false;
    }
    space = _block->getData() + _end;
    // A large frame whose header is in is read to its end at once.
    const size_t wanted = _pendingSize > kReadSize ? _start + _pendingSize - _end : kReadSize;
    // makeRoom left room for the whole pending frame from _start and at least one byte free behind
    // _end, so room is at least 1.
    room = std::min(_block->getSize() - _end, wanted);
    return true;
}

bool JWebSocketFrameParser::receivePayloadSpace(uint8_t* payload, size_t size, uint8_t*& space,
                                                size_t& room) {
    // Smaller frames are read into the block, where one read below takes several.
    if (_ended || _pendingSize <= kReadSize) {
        return false;
    }
    // Past the check above, a _pendingSize larger than kReadSize means the header at _start is
    // complete, since parseFrame sets it only then.
    const uint8_t* frame = _block->getData() + _start;
    const uint8_t opcode = JWebSocketFrameHeader::decode(frame).getOpcode();
    const size_t headerSize = JWebSocketFrameHeader::sizeFor(frame[1]);
    const size_t length = _pendingSize - headerSize;
    // Control frames, and a payload that does not fit the caller's buffer, stay in the block.
    if (length > size ||
        (opcode != JWebSocketFrameHeader::kOpcodeText && opcode != JWebSocketFrameHeader::kOpcodeBinary &&
         opcode != JWebSocketFrameHeader::kOpcodeContinuation)) {
        return false;
    }
    // Called only after the checks. It may move the held bytes to the front of a block, which is
    // why held is taken from _start after it.
    if (!prepareReceive()) {
        return false;
    }
    const size_t held = _end - _start - headerSize;
    // The payload bytes already in the block go to the caller's buffer; the header stays in the
    // block for parsePayloadReceived to decode.
    std::memcpy(payload, _block->getData() + _start + headerSize, held);
    space = payload + held;
    room = length - held;
    return true;
}

void JWebSocketFrameParser::parsePayloadReceived(const uint8_t* payload, size_t count) {
    const uint8_t* frame = _block->getData() + _start;
    const size_t headerSize = JWebSocketFrameHeader::sizeFor(frame[1]);
    const size_t held = _end - _start - headerSize;
    // Bytes still missing: with a 100000-byte frame at _start 0, a 10-byte header and _end at 100,
    // a count of 50000 leaves 99900 missing. The 50000 bytes are then copied to _end and parsed
    // like any read, and the frame stays pending.
    if (_start + _pendingSize - _end > count) {
        // The payload is not whole: the block, which kept room for it, holds these bytes until it is.
        if (count != 0) {
            // The new bytes sit in the caller's buffer behind the held ones it got earlier, hence
            // payload + held.
            std::memcpy(_block->getData() + _end, payload + held, count);
        }
        parseReceived(count);
        return;
    }
    // Decoded before _start moves, while the header is still held in the block.
    const JWebSocketFrameHeader header = JWebSocketFrameHeader::decode(frame);
    // Every byte held belongs to this frame.
    _start = _end;
    // Clearing the pending size lets the next receive ask only for a header's room again.
    _pendingSize = 0;
    if (checkPayload(header, payload)) {
        // No owner: the payload lives in the caller's buffer, not in a block.
        deliver(header, payload, nullptr);
    }
    // A refusal in checkPayload set _ended, so the block is dropped here, as parseReceived does.
    if (_ended) {
        end();
    }
}

void JWebSocketFrameParser::parseReceived(size_t count) {
    if (_ended || count == 0) {
        return;
    }
    _end += count;
    // Cleared so that parseFrame, run again from _start, sets it anew for a frame still
    // incomplete.
    _pendingSize = 0;
    // Each pass consumes one complete frame; 0 stops the loop at an incomplete frame, a refusal or
    // a close.
    while (const size_t consumed = parseFrame()) {
        _start += consumed;
    }
    if (_ended) {
        end();
    }
}

void JWebSocketFrameParser::parse(const QDMemBlock& input) {
    const size_t size = input.getSize();
    for (size_t offset = 0; offset < size;) {
        uint8_t* space = nullptr;
        size_t room = 0;
        if (!receiveSpace(space, room)) {
            return;
        }
        // A piece is at most the room offered, so a large input takes several spaces and several
        // parses.
        const size_t piece = std::min(room, size - offset);
        std::memcpy(space, input.getData() + offset, piece);
        offset += piece;
        parseReceived(piece);
    }
}

void JWebSocketFrameParser::endOfStream() {
    if (_ended) {
        return;
    }
    // Set before end and the report, so any later call returns at once and the handler hears one
    // report.
    _ended = true;
    end();
    _handler->onError(QD_ERROR_OCCURRED(webSocketAbnormalEnd()));
}

size_t JWebSocketFrameParser::parseFrame() {
    const uint8_t* frame = _block->getData() + _start;
    const size_t held = _end - _start;
    // The leading bytes are checked as soon as they are in; the rest of the header waits for them.
    if (held < 2) {
        return 0;
    }
    // Refused as soon as the two leading bytes are in, without waiting for the rest of the header.
    if (JWebSocketFrameHeader::validate(frame[0], frame[1])._isQDResultError()) {
        refuseHeader();
        return 0;
    }
    const size_t headerSize = JWebSocketFrameHeader::sizeFor(frame[1]);
    if (held < headerSize) {
        return 0;
    }
    const JWebSocketFrameHeader header = JWebSocketFrameHeader::decode(frame);
    const uint8_t opcode = header.getOpcode();
    // Checked once the whole header is in; frames from the server must be unmasked.
    if (header.isMasked()) {
        refuseWithClose(
            kWebSocketCloseProtocolError,
            QD_ERROR_OCCURRED(
                QDResult(QDError::eBadProtocol, "Invalid header: received masked packet from the server")));
        return 0;
    }
    if (opcode == JWebSocketFrameHeader::kOpcodeText && _binary) {
        refuseWithClose(kWebSocketCloseUnsupportedData,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadFormat, "Textual data not supported")));
        return 0;
    }
    if (opcode == JWebSocketFrameHeader::kOpcodeBinary && !_binary) {
        refuseWithClose(kWebSocketCloseUnsupportedData,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadFormat, "Binary data not supported")));
        return 0;
    }
    // Refused from the header alone, before any of the payload arrives.
    if (header.getPayloadLength() > kMaxReceivedPayloadLength) {
        refuseWithClose(kWebSocketCloseMessageTooBig,
                        QD_ERROR_OCCURRED(QDResult(
                            QDError::eTooMany,
                            "Invalid header: received packet whose size exceeds the operational limit")));
        return 0;
    }
    // Fits in size_t, being at most kMaxReceivedPayloadLength.
    const auto length = static_cast<size_t>(header.getPayloadLength());
    if (held - headerSize < length) {
        // Recorded so that prepareReceive asks makeRoom for the whole frame.
        _pendingSize = headerSize + length;
        return 0;
    }
    const uint8_t* payload = frame + headerSize;
    if (!checkPayload(header, payload)) {
        return 0;
    }
    // The payload is a slice of the block, which owner keeps alive for the handler's queue.
    deliver(header, payload, _block);
    // Nothing the peer sends after its close frame counts.
    return _ended ? 0 : headerSize + length;
}

void JWebSocketFrameParser::refuseHeader() {
    // The header parse tells why, as it reads the refused bytes.
    QDMemReader reader(*_block, _start, _end);
    JWebSocketFrameHeaderPtr header;
    const QDResult parsed = JWebSocketFrameHeader::parse(reader, header);
    refuseWithClose(kWebSocketCloseProtocolError,
                    QDResult(parsed, "Failed to parse frame header", QD_LOCATION));
}

bool JWebSocketFrameParser::checkPayload(const JWebSocketFrameHeader& header, const uint8_t* payload) {
    const auto length = static_cast<size_t>(header.getPayloadLength());
    const uint8_t opcode = header.getOpcode();
    if (opcode == JWebSocketFrameHeader::kOpcodeClose) {
        return checkClosePayload(payload, length);
    }
    // In text mode every data frame is text; a message's first frame starts its check afresh.
    if (_binary || (opcode != JWebSocketFrameHeader::kOpcodeText &&
                    opcode != JWebSocketFrameHeader::kOpcodeContinuation)) {
        return true;
    }
    if (opcode == JWebSocketFrameHeader::kOpcodeText) {
        // A text frame starts a message, so the state left by the last message is dropped;
        // continuation frames add to the running state.
        _textValidator.reset();
    }
    // A character may be cut between frames, but a final frame must end on a whole character.
    if (!_textValidator.add(payload, length) || (header.isFinal() && !_textValidator.isComplete())) {
        refuseWithClose(kWebSocketCloseInvalidData,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadFormat, "Text message is not valid UTF-8")));
        return false;
    }
    return true;
}

bool JWebSocketFrameParser::checkClosePayload(const uint8_t* payload, size_t length) {
    // A status takes two bytes, so a single byte is refused; an empty payload carries no status.
    if (length == 1) {
        refuseWithClose(
            kWebSocketCloseProtocolError,
            QD_ERROR_OCCURRED(QDResult(QDError::eBadProtocol, "Close frame with a 1-byte payload")));
        return false;
    }
    if (length == 0) {
        return true;
    }
    // Big-endian: bytes 0x0F 0xA0 give 4000.
    const auto statusCode = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
    if (!isWebSocketCloseStatusAllowed(statusCode)) {
        refuseWithClose(kWebSocketCloseProtocolError,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadProtocol,
                                                   "Close frame with status %u, which a peer may not send",
                                                   unsigned{statusCode})));
        return false;
    }
    // The reason is every byte after the status and may be empty.
    if (!JWebSocketUtf8Validator::isValid(payload + 2, length - 2)) {
        refuseWithClose(kWebSocketCloseInvalidData,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadFormat, "Close reason is not valid UTF-8")));
        return false;
    }
    return true;
}

void JWebSocketFrameParser::deliver(const JWebSocketFrameHeader& header, const uint8_t* payload,
                                    const std::shared_ptr<QDMemBlock>& owner) {
    const uint64_t length = header.getPayloadLength();
    // The header's checks let no other opcode through.
    switch (header.getOpcode()) {
        case JWebSocketFrameHeader::kOpcodeContinuation:
            _handler->onContinuationFrame(JWebSocketPayload{owner, payload, length}, header.isFinal());
            break;
        case JWebSocketFrameHeader::kOpcodeText:
        case JWebSocketFrameHeader::kOpcodeBinary:
            _handler->onDataFrame(JWebSocketPayload{owner, payload, length}, header.isFinal());
            break;
        case JWebSocketFrameHeader::kOpcodeClose: {
            // Without a status, the handler hears kWebSocketCloseNoStatus.
            const uint16_t statusCode =
                length >= 2 ? static_cast<uint16_t>(payload[0] << 8 | payload[1]) : kWebSocketCloseNoStatus;
            // Set before the handler call, so parseFrame returns 0 and the bytes behind the close
            // are dropped.
            _ended = true;
            _handler->onCloseFrame(statusCode, webSocketCloseReason(statusCode));
            break;
        }
        case JWebSocketFrameHeader::kOpcodePing:
            _handler->onPingFrame(payload, length);
            break;
        case JWebSocketFrameHeader::kOpcodePong:
            _handler->onPongFrame(payload, length);
            break;
    }
}

void JWebSocketFrameParser::refuse(const QDResult& error) {
    // Set first, so nothing parsed later reaches the handler after this report.
    _ended = true;
    _handler->onError(error);
}

void JWebSocketFrameParser::refuseWithClose(uint16_t closeCode, const QDResult& error) {
    _ended = true;
    _handler->onProtocolViolation(closeCode, error);
}

bool JWebSocketFrameParser::prepareReceive() {
    if (_ended) {
        return false;
    }
    // A pending frame needs its whole size; otherwise, room for the longest header, 14 bytes, lets
    // any header complete.
    if (!makeRoom(_pendingSize != 0 ? _pendingSize : kMaxFrameHeaderSize)) {
        // refuse sets _ended, and end drops whatever block was held.
        refuse(QDResult(QDError::eNoMemory, "Failed to store data in the frame buffer"));
        end();
        return false;
    }
    return true;
}

bool JWebSocketFrameParser::makeRoom(size_t needed) {
    // Reads start again at the front of a block that holds nothing and that nobody shares, so the
    // bytes read stay in the cache until they are read out.
    if (_start == _end && _block != nullptr && _block.use_count() == 1) {
        // A use_count of 1 means no queued slice shares the block, so rewriting its front cannot
        // change bytes already handed out.
        _start = 0;
        _end = 0;
    }
    // Enough when the block holds needed bytes from _start and at least one byte is free behind
    // _end: a 65536-byte block with _start 60000 and _end 60010 still fits a 14-byte header.
    if (_block != nullptr && _block->getSize() - _start >= needed && _block->getSize() > _end) {
        return true;
    }
    // Less than needed: the frame at _start is incomplete.
    const size_t held = _end - _start;
    // A pending frame of 100000 bytes gets a block of that size; anything smaller gets 65536.
    const size_t size = std::max(kBlockCapacity, needed);
    if (_block != nullptr && _block.use_count() == 1 && _block->getSize() >= size) {
        // memmove, because the held bytes and the front of the block can overlap.
        std::memmove(_block->getData(), _block->getData() + _start, held);
    } else {
        std::shared_ptr<QDMemBlock> next;
        // A null block also lands here; held is then 0 and nothing is copied.
        if (makeWebSocketShared(next)._isQDResultError() ||
            QDResult(next->setSize(size))._isQDResultError()) {
            return false;
        }
        if (held != 0) {
            std::memcpy(next->getData(), _block->getData() + _start, held);
        }
        // Queued slices that share the old block keep it while they need it.
        _block = std::move(next);
    }
    // The held bytes now start the block, in either branch.
    _start = 0;
    _end = held;
    return true;
}

void JWebSocketFrameParser::end() {
    // Does not set _ended; its callers do that before calling it.
    _block.reset();
    _start = 0;
    _end = 0;
    _pendingSize = 0;
}

}  // namespace sockets::jinet
