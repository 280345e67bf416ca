// The chunk-size lines of the chunked transfer coding: reading one from a response body and
// writing the one in front of each chunk of a request body. Stateless.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jhttp {

class JHttpChunkSizeLine {
public:
    // Room the longest size line written takes: CR LF closing the previous chunk, 16 hexadecimal
    // digits, CR LF, and the terminator.
    static constexpr size_t kMaxFormattedSize = 21;

    // The size of a size line without its line end: hexadecimal digits, then blanks or tabs, then
    // the end of the line or ";" and a chunk extension (ignored; it may be empty). 2025 "Chunk size
    // missing" when the line does not start with a digit; 2025 "Chunk size line malformed" for
    // anything else after the digits (a stray CR included) and for a NUL anywhere after them, which
    // a peer may read another way;
    // 2025 "Chunk size too large" for more than 8 significant digits, which would not fit 32 bits.
    static QDResult parse(const char* line, size_t length, uint32_t& size);

    // Writes the size line of a chunk of length data bytes into out (at least kMaxFormattedSize
    // bytes): the length in lower-case hexadecimal and CR LF, preceded by CR LF when closePrevious,
    // which ends the data of the chunk before. Returns the bytes written, terminator not counted.
    static size_t format(uint64_t length, bool closePrevious, char* out);
};

}  // namespace sockets::jhttp
