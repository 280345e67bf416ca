// Printf-style formatting into a buffer that grows until the text fits or a maximum is reached.
// Results and the logger format their texts with it. CWriteableBuffer owns the heap buffer it
// hands out until the caller takes it with releaseBuffer(); one thread at a time.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "qdrt/core/QDResultCode.h"

namespace qdrt::str::internal {

class CWriteableBuffer {
public:
    CWriteableBuffer() = default;
    CWriteableBuffer(const CWriteableBuffer&) = delete;
    CWriteableBuffer& operator=(const CWriteableBuffer&) = delete;
    // Frees a buffer the caller did not take.
    virtual ~CWriteableBuffer();

    // Frees the previous buffer and returns a new one of `size` bytes with a terminator in its first
    // byte; null for a size of 0 or when no memory is available.
    virtual char* getBuffer(size_t size) noexcept;

    // Records the length of the text in the buffer.
    virtual void setLength(size_t length) noexcept { length_ = length; }

    const char* data() const noexcept { return buffer_; }
    size_t length() const noexcept { return length_; }

    // Hands the buffer (from array new: free it with delete[]) to the caller, leaving this one empty.
    char* releaseBuffer() noexcept;

private:
    char* buffer_ = nullptr;  // owned until releaseBuffer(); null before getBuffer()
    size_t length_ = 0;       // characters before the terminator
};

// Formats into `buffer`, starting with `initialSize` bytes and growing up to `maximumSize` bytes
// (terminator included). Returns 2000 for a complete text, 1006 (QDStatus::eTruncated) for one cut to
// maximumSize - 1 characters, 2005 when the buffer, a size or the format is missing, and 2004 when
// no buffer can be had. `args` is not consumed.
QDResultCode formatToBuffer(CWriteableBuffer* buffer, size_t initialSize, size_t maximumSize,
                            const char* format, va_list args) noexcept;

}  // namespace qdrt::str::internal
