/*
 * Builds, reads, checks and writes the header of one WebSocket frame. create picks the length code
 * from the payload length and always sets the mask bit. parse takes the two leading bytes from a
 * reader, refuses bad ones through validate, and skips the rest of the header; only then does it
 * decode the header from the bytes it started at, so decode never reads past what the reader held.
 * decode and sizeFor need no reader or allocation and work on bytes already held, such as the
 * frame parser's block. make is the one place a shared header is allocated.
 */
#include "sockets/jinet/websocket/JWebSocketFrameHeader.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jinet {

namespace {

// The largest length a 2-byte extended length carries.
constexpr uint64_t kMaxLength16 = 0xFFFF;

// True only for the six opcodes the class names. validate runs this check last, so a control
// opcode such as 11 without FIN is refused for FIN first.
bool isKnownOpcode(uint8_t opcode) {
    switch (opcode) {
        case JWebSocketFrameHeader::kOpcodeContinuation:
        case JWebSocketFrameHeader::kOpcodeText:
        case JWebSocketFrameHeader::kOpcodeBinary:
        case JWebSocketFrameHeader::kOpcodeClose:
        case JWebSocketFrameHeader::kOpcodePing:
        case JWebSocketFrameHeader::kOpcodePong:
            return true;
        default:
            return false;
    }
}

// count bytes at bytes, most significant first.
uint64_t readBigEndian(const uint8_t* bytes, size_t count) {
    // Shifts each byte in from the right: bytes 0x01 0x02 with count 2 give 0x0102, which is 258.
    // Callers pass 2, 4 or 8, so the value always fits in 64 bits.
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

}  // namespace

// Stores the four parts as given, without checks; decode and make build every header through it.
JWebSocketFrameHeader::JWebSocketFrameHeader(uint8_t firstByte, uint8_t secondByte, uint64_t payloadLength,
                                             uint32_t maskingKey)
    : _firstByte(firstByte),
      _secondByte(secondByte),
      _payloadLength(payloadLength),
      _maskingKey(maskingKey) {}

QDResult JWebSocketFrameHeader::create(bool final, uint8_t opcode, uint32_t maskingKey,
                                       uint64_t payloadLength, JWebSocketFrameHeaderPtr& out) {
    // Starts at 127 for lengths above 65535. Lengths 0 to 125 are their own code, and 126 to 65535
    // take code 126 with a 2-byte length: 125 gives code 125, 126 gives 126, and 65536 gives 127.
    uint8_t lengthCode = kLengthCode64;
    if (payloadLength < kLengthCode16) {
        lengthCode = static_cast<uint8_t>(payloadLength);
    } else if (payloadLength <= kMaxLength16) {
        lengthCode = kLengthCode16;
    }
    // Only the opcode's low four bits are kept, so 0x12 becomes 2. The RSV bits stay 0, and the
    // opcode itself is not checked against the table.
    const auto firstByte = static_cast<uint8_t>((final ? kFinBit : 0) | (opcode & kOpcodeMask));
    // The mask bit is always set, whatever maskingKey holds.
    return make(firstByte, static_cast<uint8_t>(kMaskBit | lengthCode), payloadLength, maskingKey, out);
}

QDResult JWebSocketFrameHeader::parse(QDMemReader& reader, JWebSocketFrameHeaderPtr& out) {
    // Kept before the reads move the reader, so decode can read the whole header again from its
    // first byte.
    const uint8_t* bytes = reader.getCurrent();
    uint8_t firstByte = 0;
    uint8_t secondByte = 0;
    QD_RETURN_IF_ERROR(reader.read(firstByte));
    QD_RETURN_IF_ERROR(reader.read(secondByte));
    // Checked before the skip, so a bad header is refused even when only its two leading bytes are
    // held.
    QD_RETURN_IF_ERROR(validate(firstByte, secondByte));
    // sizeFor counts the two bytes already read. With too few bytes left the skip fails, and out
    // is left untouched.
    QD_RETURN_IF_ERROR(reader.skip(sizeFor(secondByte) - 2));
    const JWebSocketFrameHeader header = decode(bytes);
    QD_RETURN_IF_ERROR(
        make(header._firstByte, header._secondByte, header._payloadLength, header._maskingKey, out));
    return QDError::eNoError;
}

// Makes no checks, so the caller must hold sizeFor(bytes[1]) bytes. A length code below 126 is the
// length itself.
JWebSocketFrameHeader JWebSocketFrameHeader::decode(const uint8_t* bytes) {
    const uint8_t secondByte = bytes[1];
    const uint8_t* next = bytes + 2;
    uint64_t payloadLength = secondByte & kLengthCodeMask;
    if (payloadLength == kLengthCode16) {
        // A 2-byte length follows the leading bytes: 0x01 0x00 gives 256.
        payloadLength = readBigEndian(next, sizeof(uint16_t));
        next += sizeof(uint16_t);
    } else if (payloadLength == kLengthCode64) {
        payloadLength = readBigEndian(next, sizeof(uint64_t));
        next += sizeof(uint64_t);
    }
    // The key follows whichever length was read; an unmasked header gets key 0.
    const auto maskingKey =
        (secondByte & kMaskBit) != 0 ? static_cast<uint32_t>(readBigEndian(next, sizeof(uint32_t))) : 0;
    return JWebSocketFrameHeader(bytes[0], secondByte, payloadLength, maskingKey);
}

size_t JWebSocketFrameHeader::sizeFor(uint8_t secondByte) {
    // Second byte 0x05 gives 2; 0xFE (mask bit and code 126) gives 2 + 2 + 4 = 8; 0xFF gives 14,
    // the longest.
    size_t size = 2;
    const uint8_t lengthCode = secondByte & kLengthCodeMask;
    if (lengthCode == kLengthCode64) {
        size += sizeof(uint64_t);
    } else if (lengthCode == kLengthCode16) {
        size += sizeof(uint16_t);
    }
    return (secondByte & kMaskBit) != 0 ? size + sizeof(uint32_t) : size;
}

// kControlBit lies inside the opcode bits, so control means opcodes 8 to 15, invalid ones
// included. The order of the checks picks the reason: a control opcode without FIN and with code
// 126 is refused for FIN, not for length.
QDResult JWebSocketFrameHeader::validate(uint8_t firstByte, uint8_t secondByte) {
    const bool control = (firstByte & kControlBit) != 0;
    const uint8_t lengthCode = secondByte & kLengthCodeMask;
    const uint8_t opcode = firstByte & kOpcodeMask;
    if ((firstByte & (kRsv1Bit | kRsv2Bit | kRsv3Bit)) != 0) {
        return QDResult(QDError::eBadProtocol,
                        "Invalid header: reserved bits set without a negotiated extension");
    }
    if (control && (firstByte & kFinBit) == 0) {
        return QDResult(QDError::eBadProtocol, "Invalid header: FIN bit not set for a control packet");
    }
    // A length code of 126 or 127 means a payload above 125 bytes, which a control frame may not
    // carry; the mask bit plays no part here.
    if (control && lengthCode >= kLengthCode16) {
        return QDResult(QDError::eBadProtocol, "WebSocket control frames are limited to %u bytes of payload",
                        static_cast<unsigned>(kMaxSmallFramePayloadLength));
    }
    if (!isKnownOpcode(opcode)) {
        return QDResult(QDError::eBadProtocol, "Invalid header: invalid opcode [%d]", opcode);
    }
    return QDError::eNoError;
}

// The extended length written follows the length code, not the value of _payloadLength, so a
// header changed by setLengthCode writes the field its code announces.
QDResult JWebSocketFrameHeader::serialize(QDMemWriter& writer) const {
    QD_RETURN_IF_ERROR(writer.write(_firstByte));
    QD_RETURN_IF_ERROR(writer.write(_secondByte));
    if (getLengthCode() == kLengthCode64) {
        QD_RETURN_IF_ERROR(writer.write(_payloadLength));
    } else if (getLengthCode() == kLengthCode16) {
        QD_RETURN_IF_ERROR(writer.write(static_cast<uint16_t>(_payloadLength)));
    }
    if (isMasked()) {
        QD_RETURN_IF_ERROR(writer.write(_maskingKey));
    }
    return QDError::eNoError;
}

void JWebSocketFrameHeader::setFinal(bool final) {
    // Sets or clears FIN alone; the RSV bits and the opcode stay as they are.
    _firstByte = static_cast<uint8_t>(final ? _firstByte | kFinBit : _firstByte & ~kFinBit);
}

void JWebSocketFrameHeader::setOpcode(uint8_t opcode) {
    _firstByte = static_cast<uint8_t>((_firstByte & ~kOpcodeMask) | (opcode & kOpcodeMask));
}

void JWebSocketFrameHeader::setMasked(bool masked) {
    _secondByte = static_cast<uint8_t>(masked ? _secondByte | kMaskBit : _secondByte & ~kMaskBit);
}

void JWebSocketFrameHeader::setLengthCode(uint8_t lengthCode) {
    // Only the code changes and _payloadLength stays, so the size and the length field that
    // serialize writes follow the new code.
    _secondByte = static_cast<uint8_t>((_secondByte & ~kLengthCodeMask) | (lengthCode & kLengthCodeMask));
}

QDResult JWebSocketFrameHeader::make(uint8_t firstByte, uint8_t secondByte, uint64_t payloadLength,
                                     uint32_t maskingKey, JWebSocketFrameHeaderPtr& out) {
    // nothrow new yields null instead of throwing, and reset then leaves out null, so the caller
    // gets eNoMemory rather than an exception.
    out.reset(new (std::nothrow) JWebSocketFrameHeader(firstByte, secondByte, payloadLength, maskingKey));
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
