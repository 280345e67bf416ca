// Checks a message frame (see CommonMessageComposer) and points at its payload. What the last
// parse found stays readable; the payload pointer points into the caller's bytes, which must
// outlive its use. The parser does not test the version: the caller compares getVersion with the
// versions it understands. Used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDMemBlock;

class CommonMessageHeaderParser {
public:
    // Accepts any component and any kind.
    CommonMessageHeaderParser() = default;
    // 0 for either means any.
    CommonMessageHeaderParser(uint32_t expectedComponent, uint16_t expectedKind);

    // 2017 with "Message too short", "Message checksum incorrect", "Invalid message kind",
    // "Message component mismatch" or "Message kind mismatch". A failure leaves the payload as it
    // was; after a kind or component failure the component, version and kind of the rejected frame
    // can be read.
    QDResult parse(const uint8_t* data, size_t size);
    // The block's bytes, a failure passed up.
    QDResult parse(const QDMemBlock& block);

    uint32_t getComponent() const { return component; }
    uint16_t getVersion() const { return version; }
    uint16_t getKind() const { return kind; }
    // The byte after the header, inside the parsed bytes.
    const uint8_t* getPayload() const { return payload; }
    size_t getPayloadSize() const { return payloadSize; }

private:
    // 0 accepts any component.
    uint32_t expectedComponent = 0;
    // 0 accepts any kind.
    uint16_t expectedKind = 0;
    // Found by the last parse that got past the checksum; 0 before.
    uint32_t component = 0;
    uint16_t version = 0;
    uint16_t kind = 0;
    // Into the caller's bytes; null before the first successful parse.
    const uint8_t* payload = nullptr;
    // Bytes after the header.
    size_t payloadSize = 0;
};
