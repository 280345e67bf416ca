/*
 * Validates a frame in a fixed order: length, pointer, checksum, kind, then the expected component
 * and kind. The header fields are stored as soon as the checksum matches. The payload pointer and
 * size change only when every check passes.
 */
#include "qdrt/codec/CommonMessageHeaderParser.h"

#include <cstring>

#include "qdrt/codec/CommonMessageComposer.h"
#include "qdrt/codec/QDCrc32.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"

namespace {

uint32_t readBigEndian32(const uint8_t* bytes) {
    // Most significant byte first, the order in which the CRC slot is read.
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint16_t readBigEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

CommonMessageHeaderParser::CommonMessageHeaderParser(uint32_t expectedComponent, uint16_t expectedKind)
    : expectedComponent(expectedComponent), expectedKind(expectedKind) {}

QDResult CommonMessageHeaderParser::parse(const uint8_t* data, size_t size) {
    constexpr size_t kHeaderSize = CommonMessageComposer::kHeaderSize;
    // The length test comes before the null test, so a null pointer with fewer than 16 bytes
    // reports "Message too short".
    if (size < kHeaderSize) {
        return QDResult(QDError::eBadFormat, "Message too short", QD_LOCATION);
    }
    if (data == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // The stored CRC is compared with the CRC of every byte after it, payload included, so any
    // change to the header or payload fails here.
    if (readBigEndian32(data) != qdCrc32(data + 4, size - 4)) {
        return QDResult(QDError::eBadFormat, "Message checksum incorrect", QD_LOCATION);
    }
    // Copied in memory order, the same way the composer writes the tag.
    std::memcpy(&component, data + 4, sizeof(component));
    version = readBigEndian16(data + 8);
    kind = readBigEndian16(data + 10);
    if (kind == 0) {
        return QDResult(QDError::eBadFormat, "Invalid message kind", QD_LOCATION);
    }
    // The fields are already stored at this point, so after a mismatch the rejected frame's values
    // can be read.
    if (expectedComponent != 0 && expectedComponent != component) {
        return QDResult(QDError::eBadFormat, "Message component mismatch", QD_LOCATION);
    }
    if (expectedKind != 0 && expectedKind != kind) {
        return QDResult(QDError::eBadFormat, "Message kind mismatch", QD_LOCATION);
    }
    payload = data + kHeaderSize;
    payloadSize = size - kHeaderSize;
    return QDError::eNoError;
}

QDResult CommonMessageHeaderParser::parse(const QDMemBlock& block) {
    // QD_RETURN_IF_ERROR passes the failure up; the tests expect its text to name both this
    // location and the one in the pointer form.
    QD_RETURN_IF_ERROR(parse(block.getData(), block.getSize()));
    return QDError::eNoError;
}
