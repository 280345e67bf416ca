// A received payload where the frame parser left it: length bytes at data, inside a block of the
// parser's that whoever keeps the payload shares instead of copying it. The parser never writes the
// bytes of a shared block again, so a kept payload stays as received. A payload received in place
// is in the buffer of the read it was received for, with no block: it lives only until that read
// takes it. A plain value; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/memory/QDMemBlock.h"

namespace sockets::jinet {

struct JWebSocketPayload {
    std::shared_ptr<const QDMemBlock> block;  // holds the bytes; null when received in place
    const uint8_t* data = nullptr;            // inside block; null when length is 0
    uint64_t length = 0;                      // bytes at data
};

}  // namespace sockets::jinet
