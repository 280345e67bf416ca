// Marks a byte string as one-byte (Latin-1) text, each byte its own code point, where a plain
// `const char*` would be taken as UTF-8: `QDString name(QDAsciiText(latin1Bytes));`.
// It only points at the text, which must outlive it.
#pragma once

struct QDAsciiText {
    explicit QDAsciiText(const char* bytes) noexcept : text(bytes) {}

    const char* text;  // NUL-terminated one-byte text; may be null
};
