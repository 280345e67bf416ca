#include "sockets/jinet/websocket/JWebSocketFrameParser.h"

#include <cstring>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "sockets/jinet/websocket/JWebSocketBuffers.h"
#include "sockets/jinet/websocket/JWebSocketCloseCodes.h"
#include "sockets/jinet/websocket/JWebSocketFrameHeader.h"

namespace sockets::jinet {

JWebSocketFrameParser::JWebSocketFrameParser(bool binary, IWebSocketInputFrameHandlerPtr handler)
    : _binary(binary), _handler(std::move(handler)), _buffer(kInitialBufferCapacity) {}

void JWebSocketFrameParser::parse(const QDMemBlock& input) {
    if (_ended) {
        return;
    }
    if (store(input)) {
        QDMemReader reader(_buffer);
        size_t consumed = 0;
        while (parseFrame(reader)) {
            consumed = reader.getAbsolutePosition();
        }
        if (!_ended) {
            compact(consumed);
            return;
        }
    }
    // Ended: nothing held is parsed again. Shrinking to nothing never fails.
    (void)_buffer.setCapacity(0);
}

void JWebSocketFrameParser::endOfStream() {
    if (_ended) {
        return;
    }
    _ended = true;
    (void)_buffer.setCapacity(0);
    _handler->onError(QD_ERROR_OCCURRED(webSocketAbnormalEnd()));
}

bool JWebSocketFrameParser::store(const QDMemBlock& input) {
    const size_t held = _buffer.getSize();
    const size_t size = input.getSize();
    const QDResultCode stored =
        size > SIZE_MAX - held ? QDError::eNoMemory : growWebSocketBuffer(_buffer, held + size);
    if (QDResult(stored)._isQDResultError()) {
        refuse(QDResult(stored, "Failed to store data in the frame buffer"));
        return false;
    }
    if (size != 0) {
        std::memcpy(_buffer.getData() + held, input.getData(), size);
    }
    return true;
}

bool JWebSocketFrameParser::parseFrame(QDMemReader& reader) {
    JWebSocketFrameHeaderPtr header;
    const QDResult parsed = JWebSocketFrameHeader::parse(reader, header);
    if (parsed._isQDResultError()) {
        // Anything but a refused header (too few bytes yet, no memory) waits for more input.
        if (parsed.getCode() == QDError::eBadProtocol) {
            refuseWithClose(kWebSocketCloseProtocolError,
                            QDResult(parsed, "Failed to parse frame header", QD_LOCATION));
        }
        return false;
    }
    const uint8_t opcode = header->getOpcode();
    if (header->isMasked()) {
        refuseWithClose(
            kWebSocketCloseProtocolError,
            QD_ERROR_OCCURRED(
                QDResult(QDError::eBadProtocol, "Invalid header: received masked packet from the server")));
        return false;
    }
    if (opcode == JWebSocketFrameHeader::kOpcodeText && _binary) {
        refuseWithClose(kWebSocketCloseUnsupportedData,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadFormat, "Textual data not supported")));
        return false;
    }
    if (opcode == JWebSocketFrameHeader::kOpcodeBinary && !_binary) {
        refuseWithClose(kWebSocketCloseUnsupportedData,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadFormat, "Binary data not supported")));
        return false;
    }
    if (header->getPayloadLength() > kMaxReceivedPayloadLength) {
        refuseWithClose(kWebSocketCloseMessageTooBig,
                        QD_ERROR_OCCURRED(QDResult(
                            QDError::eTooMany,
                            "Invalid header: received packet whose size exceeds the operational limit")));
        return false;
    }
    const auto length = static_cast<size_t>(header->getPayloadLength());
    if (reader.getAvailable() < length) {
        return false;
    }
    if (!checkPayload(*header, reader.getCurrent())) {
        return false;
    }
    deliver(*header, reader.getCurrent());
    // The payload was found available above.
    (void)reader.skip(length);
    // Nothing the peer sends after its close frame counts.
    return !_ended;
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
        _textValidator.reset();
    }
    if (!_textValidator.add(payload, length) || (header.isFinal() && !_textValidator.isComplete())) {
        refuseWithClose(kWebSocketCloseInvalidData,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadFormat, "Text message is not valid UTF-8")));
        return false;
    }
    return true;
}

bool JWebSocketFrameParser::checkClosePayload(const uint8_t* payload, size_t length) {
    if (length == 1) {
        refuseWithClose(
            kWebSocketCloseProtocolError,
            QD_ERROR_OCCURRED(QDResult(QDError::eBadProtocol, "Close frame with a 1-byte payload")));
        return false;
    }
    if (length == 0) {
        return true;
    }
    const auto statusCode = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
    if (!isWebSocketCloseStatusAllowed(statusCode)) {
        refuseWithClose(kWebSocketCloseProtocolError,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadProtocol,
                                                   "Close frame with status %u, which a peer may not send",
                                                   unsigned{statusCode})));
        return false;
    }
    if (!JWebSocketUtf8Validator::isValid(payload + 2, length - 2)) {
        refuseWithClose(kWebSocketCloseInvalidData,
                        QD_ERROR_OCCURRED(QDResult(QDError::eBadFormat, "Close reason is not valid UTF-8")));
        return false;
    }
    return true;
}

void JWebSocketFrameParser::deliver(const JWebSocketFrameHeader& header, const uint8_t* payload) {
    const uint64_t length = header.getPayloadLength();
    // The header's checks let no other opcode through.
    switch (header.getOpcode()) {
        case JWebSocketFrameHeader::kOpcodeContinuation:
            _handler->onContinuationFrame(payload, length, header.isFinal());
            break;
        case JWebSocketFrameHeader::kOpcodeText:
        case JWebSocketFrameHeader::kOpcodeBinary:
            _handler->onDataFrame(payload, length, header.isFinal());
            break;
        case JWebSocketFrameHeader::kOpcodeClose: {
            const uint16_t statusCode =
                length >= 2 ? static_cast<uint16_t>(payload[0] << 8 | payload[1]) : kWebSocketCloseNoStatus;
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
    _ended = true;
    _handler->onError(error);
}

void JWebSocketFrameParser::refuseWithClose(uint16_t closeCode, const QDResult& error) {
    _ended = true;
    _handler->onProtocolViolation(closeCode, error);
}

void JWebSocketFrameParser::compact(size_t consumed) {
    if (consumed == 0) {
        return;
    }
    const size_t rest = _buffer.getSize() - consumed;
    if (rest != 0) {
        std::memmove(_buffer.getData(), _buffer.getData() + consumed, rest);
    }
    // Shrinking never fails.
    (void)_buffer.setSize(rest);
}

}  // namespace sockets::jinet
