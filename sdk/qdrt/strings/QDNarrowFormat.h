// A printf-style text formatted before the string it is meant for changes, so that arguments
// pointing into that string's own text are read intact: into a stack buffer, or heap scratch when
// longer, cut to a maximum length. The formatting step of QDString and of the narrow strings. Wiped
// on release when it holds secure text. One scope, one thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDScratchArray.h"

class QDNarrowFormat {
public:
    // The cut of the forms without a maximum of their own: a buffer of 0x7FFFFFFE bytes, its
    // terminator included.
    static constexpr size_t kUnboundedMaxLength = 0x7FFFFFFE - 1;

    explicit QDNarrowFormat(bool secure) noexcept : secure_(secure) {}
    QDNarrowFormat(const QDNarrowFormat&) = delete;
    QDNarrowFormat& operator=(const QDNarrowFormat&) = delete;
    ~QDNarrowFormat();

    // Formats, keeping at most maxLength bytes. A failing vsnprintf (an encoding error, or a text
    // beyond its reach) is handed up as its errno; 2004 when no scratch memory can be had.
    QDResult run(size_t maxLength, const char* format, va_list arguments);

    // The kept text, NUL-terminated; valid after a successful run.
    const char* text() const noexcept { return heap_ ? heap_->get() : stack_; }
    size_t keptLength() const noexcept { return keptLength_; }
    // True when the full text was longer than the kept one.
    bool truncated() const noexcept { return fullLength_ > keptLength_; }

private:
    // Most texts fit here, so they are formatted without taking memory.
    static constexpr size_t kStackSize = 256;

    char stack_[kStackSize] = {};
    std::optional<QDScratchArray<char>> heap_;  // keptLength_ + 1 bytes, when the stack is too small
    size_t fullLength_ = 0;                     // bytes of the whole formatted text
    size_t keptLength_ = 0;                     // bytes kept, at most the maximum length
    bool secure_;                               // wipe the stack buffer on release
};
