/*
 * Builds masked client WebSocket frames into a memory store. Each public compose call picks the
 * opcode, FIN bit and payload, then hands off to composeFrame. composeFrame draws a fresh 4-byte
 * key from the random-data function, serializes the header, and writes the payload XORed with that
 * key right after it. A ping draws its random payload before its key, so the random source is read
 * in that order. A pong's length is checked before anything is drawn. The composer's only state is
 * the fixed binary/text choice and the random-data function.
 */
#include "sockets/jinet/websocket/JWebSocketFrameComposer.h"

#include <cstring>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/websocket/JWebSocketFrameHeader.h"

namespace sockets::jinet {

namespace {

// Bytes of a masking key, and of a ping's random payload.
constexpr size_t kMaskingKeySize = 4;
constexpr size_t kPingPayloadSize = 4;

// Copies length bytes from data to out, each XOR key byte (index mod 4); eight at a time where it can.
void copyMasked(const uint8_t* data, uint64_t length, uint32_t key, uint8_t* out) {
    // Most significant byte first, matching drawMaskingKey, so keyBytes[0] is the first byte drawn
    // and the first key byte on the wire.
    const uint8_t keyBytes[kMaskingKeySize] = {static_cast<uint8_t>(key >> 24),
                                               static_cast<uint8_t>(key >> 16),
                                               static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)};
    // The key repeated twice fills a word; copying bytes with memcpy keeps memory order, so byte i
    // of a word meets keyBytes[i % 4] on any host byte order.
    uint8_t pattern[sizeof(uint64_t)];
    for (size_t i = 0; i < sizeof(pattern); ++i) {
        pattern[i] = keyBytes[i % kMaskingKeySize];
    }
    uint64_t wideKey = 0;
    std::memcpy(&wideKey, pattern, sizeof(wideKey));
    uint64_t index = 0;
    // index only grows in steps of 8, a multiple of 4, so each word starts at key byte 0; index
    // never exceeds length, so the subtraction cannot wrap.
    for (; length - index >= sizeof(uint64_t); index += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, data + index, sizeof(word));
        word ^= wideKey;
        std::memcpy(out + index, &word, sizeof(word));
    }
    // Tail of fewer than 8 bytes; for length 11, indexes 8, 9 and 10 take key bytes 0, 1 and 2.
    for (; index < length; ++index) {
        out[index] = data[index] ^ keyBytes[index % kMaskingKeySize];
    }
}

}  // namespace

JWebSocketFrameComposer::JWebSocketFrameComposer(bool binary, JWebSocketRandomDataFunction randomData)
    : _binary(binary), _randomData(std::move(randomData)) {}

QDResult JWebSocketFrameComposer::composeDataFrame(const uint8_t* data, uint64_t length, bool final,
                                                   QDMemStore& frame) {
    // Continuation frames have their own operation; this one always opens a message with the kind
    // fixed at construction.
    const uint8_t opcode =
        _binary ? JWebSocketFrameHeader::kOpcodeBinary : JWebSocketFrameHeader::kOpcodeText;
    QD_RETURN_IF_ERROR(composeFrame(data, length, final, opcode, frame));
    return QDError::eNoError;
}

QDResult JWebSocketFrameComposer::composeContinuationFrame(const uint8_t* data, uint64_t length, bool final,
                                                           QDMemStore& frame) {
    QD_RETURN_IF_ERROR(composeFrame(data, length, final, JWebSocketFrameHeader::kOpcodeContinuation, frame));
    return QDError::eNoError;
}

QDResult JWebSocketFrameComposer::composePingFrame(QDMemStore& frame) {
    QDMemBlock payload;
    // The payload is drawn before composeFrame draws the key, so a ping takes 4 random bytes, then
    // 4 more for its key.
    QD_RETURN_IF_ERROR(drawRandomBytes(kPingPayloadSize, payload));
    QD_RETURN_IF_ERROR(
        composeFrame(payload.getData(), kPingPayloadSize, true, JWebSocketFrameHeader::kOpcodePing, frame));
    return QDError::eNoError;
}

QDResult JWebSocketFrameComposer::composePongFrame(const uint8_t* data, uint64_t len, QDMemStore& frame) {
    // Checked before any draw, so a refused pong consumes no random bytes and leaves frame as it
    // was.
    QD_CHECK_PARAMETER(len <= kMaxSmallFramePayloadLength);
    QD_RETURN_IF_ERROR(composeFrame(data, len, true, JWebSocketFrameHeader::kOpcodePong, frame));
    return QDError::eNoError;
}

QDResult JWebSocketFrameComposer::composeCloseFrame(uint16_t statusCode, QDMemStore& frame) {
    // Big-endian status: 1000 becomes 0x03 0xE8.
    const uint8_t payload[] = {static_cast<uint8_t>(statusCode >> 8), static_cast<uint8_t>(statusCode)};
    // Status 0 stands for none: the answer to a close frame that carried none carries none either.
    const uint64_t length = statusCode == 0 ? 0 : sizeof(payload);
    QD_RETURN_IF_ERROR(composeFrame(payload, length, true, JWebSocketFrameHeader::kOpcodeClose, frame));
    return QDError::eNoError;
}

QDResult JWebSocketFrameComposer::composeFrame(const uint8_t* data, uint64_t length, bool final,
                                               uint8_t opcode, QDMemStore& frame) {
    // A null pointer is allowed only for an empty payload.
    QD_CHECK_PARAMETER(data != nullptr || length == 0);
    // Keeps length plus the largest header within size_t, so the casts below do not truncate.
    QD_CHECK_PARAMETER(length <= SIZE_MAX - kMaxFrameHeaderSize);
    uint32_t key = 0;
    QD_RETURN_IF_ERROR(drawMaskingKey(key));
    JWebSocketFrameHeaderPtr header;
    QD_RETURN_IF_ERROR(JWebSocketFrameHeader::create(final, opcode, key, length, header));
    // Reserves for the largest header whatever length form is used, so the block is allocated
    // once.
    QD_RETURN_IF_ERROR(frame.setCapacity(static_cast<size_t>(length) + kMaxFrameHeaderSize));
    QDMemWriter writer(frame);
    QD_RETURN_IF_ERROR(header->serialize(writer));
    // The header's length depends on which length form the payload needs.
    const size_t headerSize = writer.getAbsolutePosition();
    // The size is set first so the masked payload can be written straight into the block after the
    // header.
    QD_RETURN_IF_ERROR(frame.setSize(headerSize + static_cast<size_t>(length)));
    if (length != 0) {
        copyMasked(data, length, key, frame.getData() + headerSize);
    }
    return QDError::eNoError;
}

QDResult JWebSocketFrameComposer::drawMaskingKey(uint32_t& key) {
    QDMemBlock keyBytes;
    QD_RETURN_IF_ERROR(drawRandomBytes(kMaskingKeySize, keyBytes));
    const uint8_t* bytes = keyBytes.getData();
    // bytes[0] becomes the top byte, which copyMasked writes first.
    key = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
          static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    return QDError::eNoError;
}

QDResult JWebSocketFrameComposer::drawRandomBytes(size_t count, QDMemBlock& bytes) {
    QD_RETURN_IF_ERROR(_randomData(count, bytes));
    // The function may succeed yet give fewer bytes than asked; that is refused instead of reading
    // past them.
    QD_CHECK_STATE(bytes.getSize() >= count);
    return QDError::eNoError;
}

}  // namespace sockets::jinet
