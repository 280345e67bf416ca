// Writes the message frame: a 16-byte header (CRC-32 of everything after its first four bytes,
// component tag, version, kind, four zero bytes) in front of an opaque payload, so that bytes a
// host keeps for the library can be recognised and verified when they come back. A value that
// touches only its arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDMemBlock;

class CommonMessageComposer {
public:
    // Bytes of the frame header in front of the payload.
    static constexpr size_t kHeaderSize = 16;

    // The component is written in the order its four bytes lie in memory, so a tag copied from
    // four characters keeps them in order. 0 for any of the three is refused by compose.
    CommonMessageComposer(uint32_t component, uint16_t version, uint16_t kind);

    // The frame of size payload bytes into out, resized to size + 16 and written from its start.
    // 2021 when the component, version or kind is 0 (out untouched); a resize failure passed up.
    QDResult compose(const uint8_t* payload, size_t size, QDMemBlock& out) const;

private:
    // Tag of what the payload is, in memory order.
    uint32_t component;
    // Format version of the payload.
    uint16_t version;
    // Message kind within the component.
    uint16_t kind;
};
