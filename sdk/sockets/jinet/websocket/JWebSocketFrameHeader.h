// The header of one WebSocket frame (base framing of RFC 6455, section 5.2): the two leading bytes
// as they travel (FIN, RSV1-3 and the opcode; MASK and the length code), the real payload length and
// the masking key. Headers made by create are always masked, since this side is the client; parse
// reads the header of a received frame. Held by shared pointer, except the frame parser's, which
// decodes one in place per received frame; owns nothing; used on the socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

class QDMemReader;
class QDMemWriter;

namespace sockets::jinet {

// The largest payload of a control frame, and the largest length code that is itself the length.
inline constexpr uint64_t kMaxSmallFramePayloadLength = 125;
// The longest header: 2 leading bytes, an 8-byte length and a 4-byte key.
inline constexpr size_t kMaxFrameHeaderSize = 14;

class JWebSocketFrameHeader;
using JWebSocketFrameHeaderPtr = std::shared_ptr<JWebSocketFrameHeader>;

class JWebSocketFrameHeader {
public:
    // Opcodes; bit 3 set marks a control frame. 3-7 and 11-15 are invalid.
    static constexpr uint8_t kOpcodeContinuation = 0;
    static constexpr uint8_t kOpcodeText = 1;
    static constexpr uint8_t kOpcodeBinary = 2;
    static constexpr uint8_t kOpcodeClose = 8;
    static constexpr uint8_t kOpcodePing = 9;
    static constexpr uint8_t kOpcodePong = 10;
    // Length codes announcing a 2-byte and an 8-byte extended length.
    static constexpr uint8_t kLengthCode16 = 126;
    static constexpr uint8_t kLengthCode64 = 127;

    // A masked header: FIN = final, RSV bits 0, the low four bits of opcode, the length code chosen
    // from payloadLength (the length below 126, 126 below 65536, else 127). maskingKey holds the four
    // key bytes in wire order, most significant first. 2004 when out of memory.
    static QDResult create(bool final, uint8_t opcode, uint32_t maskingKey, uint64_t payloadLength,
                           JWebSocketFrameHeaderPtr& out);
    // Reads one header at the reader's position. 2025 for a header that validate refuses; 2014
    // while the reader holds too few bytes for the whole header (the reader has then moved);
    // 2004 when out of memory. An extended length is taken as it is, however small.
    static QDResult parse(QDMemReader& reader, JWebSocketFrameHeaderPtr& out);
    // The header held whole at bytes, read as parse reads it, for a caller that has checked the
    // leading bytes with validate and holds sizeFor(bytes[1]) bytes; nothing is allocated.
    static JWebSocketFrameHeader decode(const uint8_t* bytes);
    // Bytes of the header whose second byte is secondByte: 2, plus 2 or 8 for an extended length,
    // plus 4 when masked.
    static size_t sizeFor(uint8_t secondByte);
    // The checks on the two leading bytes, in this order, each 2025: reserved bits set; a control
    // frame without FIN; a control frame with length code 126 or 127; an opcode outside the table.
    static QDResult validate(uint8_t firstByte, uint8_t secondByte);

    // Writes the wire form at the writer's position; a writer failure is handed up.
    QDResult serialize(QDMemWriter& writer) const;
    // Bytes serialize writes: sizeFor of the second byte.
    size_t getSerializedSize() const { return sizeFor(_secondByte); }

    bool isFinal() const { return (_firstByte & kFinBit) != 0; }
    bool isRsv1() const { return (_firstByte & kRsv1Bit) != 0; }
    bool isRsv2() const { return (_firstByte & kRsv2Bit) != 0; }
    bool isRsv3() const { return (_firstByte & kRsv3Bit) != 0; }
    bool isControl() const { return (_firstByte & kControlBit) != 0; }
    uint8_t getOpcode() const { return _firstByte & kOpcodeMask; }
    bool isMasked() const { return (_secondByte & kMaskBit) != 0; }
    uint8_t getLengthCode() const { return _secondByte & kLengthCodeMask; }
    uint64_t getPayloadLength() const { return _payloadLength; }
    uint32_t getMaskingKey() const { return _maskingKey; }

    // Each changes its bits only, leaving the rest of the byte as it is.
    void setFinal(bool final);
    void setOpcode(uint8_t opcode);
    void setMasked(bool masked);
    void setLengthCode(uint8_t lengthCode);

private:
    static constexpr uint8_t kFinBit = 0x80;
    static constexpr uint8_t kRsv1Bit = 0x40;
    static constexpr uint8_t kRsv2Bit = 0x20;
    static constexpr uint8_t kRsv3Bit = 0x10;
    static constexpr uint8_t kControlBit = 0x08;
    static constexpr uint8_t kOpcodeMask = 0x0F;
    static constexpr uint8_t kMaskBit = 0x80;
    static constexpr uint8_t kLengthCodeMask = 0x7F;

    JWebSocketFrameHeader(uint8_t firstByte, uint8_t secondByte, uint64_t payloadLength, uint32_t maskingKey);
    static QDResult make(uint8_t firstByte, uint8_t secondByte, uint64_t payloadLength, uint32_t maskingKey,
                         JWebSocketFrameHeaderPtr& out);

    uint8_t _firstByte;       // FIN, RSV1-3, opcode
    uint8_t _secondByte;      // MASK, length code
    uint64_t _payloadLength;  // bytes of payload
    uint32_t _maskingKey;     // key bytes in wire order, most significant first; 0 when unmasked
};

}  // namespace sockets::jinet
