/*
 * Formats into an owned heap buffer with vsnprintf, taking a larger buffer after each attempt that
 * did not fit, until the text fits or the maximum is reached. Each getBuffer call frees the
 * previous buffer, so every attempt formats from the start.
 */
#include "qdrt/core/CWriteableBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace qdrt::str::internal {

CWriteableBuffer::~CWriteableBuffer() {
    delete[] buffer_;
}

char* CWriteableBuffer::getBuffer(size_t size) noexcept {
    delete[] buffer_;
    buffer_ = nullptr;
    length_ = 0;
    if (size == 0) {
        return nullptr;
    }
    buffer_ = new (std::nothrow) char[size];
    if (buffer_ != nullptr) {
        // Gives an empty text at once, so data() reads as an empty string even if the formatter
        // writes nothing.
        buffer_[0] = '\0';
    }
    return buffer_;
}

char* CWriteableBuffer::releaseBuffer() noexcept {
    char* buffer = buffer_;
    buffer_ = nullptr;
    length_ = 0;
    return buffer;
}

QDResultCode formatToBuffer(CWriteableBuffer* buffer, size_t initialSize, size_t maximumSize,
                            const char* format, va_list args) noexcept {
    if (buffer == nullptr || initialSize == 0 || maximumSize == 0 || format == nullptr) {
        return QDError::eBadParameter;
    }
    size_t size = std::min(initialSize, maximumSize);
    for (;;) {
        char* data = buffer->getBuffer(size);
        if (data == nullptr) {
            buffer->setLength(0);
            return QDError::eNoMemory;
        }
        va_list attempt;
        // vsnprintf consumes the list it is given; formatting from a copy keeps args usable for
        // the next attempt and leaves the caller's list unconsumed.
        va_copy(attempt, args);
        int reported = vsnprintf(data, size, format, attempt);
        va_end(attempt);
        if (reported >= 0 && static_cast<size_t>(reported) < size) {
            buffer->setLength(static_cast<size_t>(reported));
            return QDError::eNoError;
        }
        if (size == maximumSize) {
            data[maximumSize - 1] = '\0';
            // Measured, not assumed: a formatter that failed may have written less than the buffer.
            buffer->setLength(strnlen(data, maximumSize - 1));
            return QDStatus::eTruncated;
        }
        // A formatter that reports failure instead of the length gets twice the room.
        size_t wanted = reported < 0 ? 2 * size + 1 : static_cast<size_t>(reported) + 1;
        // With initialSize 8 and maximumSize 10, a 20-character text reports 20 and asks for 21
        // bytes but gets 10, and the next attempt is cut to 9 characters.
        size = std::min(wanted, maximumSize);
    }
}

}  // namespace qdrt::str::internal
