// UTF-8 text that counts its characters as UTF-16 units (a character above U+FFFF counts 2,
// malformed bytes count as U+FFFD characters): the text of the JSON values and of the big
// integers. Shrinking its buffer never splits a character. The buffer, the counts, the secure flag
// and the writable-buffer lock are those of QDNarrowStringBase; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDNarrowStringTemplate.h"

class QDUTF8String : public QDNarrowStringTemplate<QDUTF8String> {
public:
    static constexpr const char* kClassName = "QDUTF8String";

    QDUTF8String();
    // At most numChars characters and numBytes bytes of text (negative: no limit), never splitting
    // a character. A null text is logged and gives the empty string.
    QDUTF8String(const char* text, int32_t numChars, int32_t numBytes);
    // At most count characters and count bytes of text (npos: up to its NUL).
    explicit QDUTF8String(const char* text, size_t count = npos);
    // Wide text (UTF-16 units in 32-bit elements) converted; with a count, only the units before
    // the first 0 within count.
    explicit QDUTF8String(const wchar_t* text, size_t count = npos);
    // count copies of the byte c; a NUL c gives the empty string; a negative count is reported.
    QDUTF8String(char c, int32_t count);
    // The number as text: radix 10 in decimal, any other radix the bit pattern as unsigned with
    // digits 0-9a-z; a radix other than 10 outside 2 to 36 is a failed requirement.
    QDUTF8String(int32_t value, uint32_t radix);
    QDUTF8String(uint32_t value, uint32_t radix);
    QDUTF8String(int64_t value, uint32_t radix);
    QDUTF8String(uint64_t value, uint32_t radix);
    // "%.*g" of value at the precision, at most 30 characters.
    QDUTF8String(int32_t precision, double value);
    // The bytes up to its size or its first NUL.
    explicit QDUTF8String(const std::string& text);
    // The other's text and secure flag.
    QDUTF8String(const QDUTF8String& other);
    // Takes the other's buffer; the other is left empty.
    QDUTF8String(QDUTF8String&& other) noexcept;
    ~QDUTF8String() override = default;

    // The other's text, then its secure flag.
    QDUTF8String& operator=(const QDUTF8String& other) { return assignFrom(other); }
    // The text; clears the secure flag.
    QDUTF8String& operator=(const std::string& text) { return assignFrom(text); }

    // ---- The encoding.

    size_t countChars(const char* bytes, size_t numBytes) const override;
    // Each decoded character counts 1 against numChars here, also one above U+FFFF.
    QDResult measure(const char* text, size_t numChars, size_t& numBytes, bool addTerminator) const override;

    // Wide text with a terminator into out (size units, whole characters only, the last written
    // one a 0); *length, when given, receives the units written; 2000. Without out, or with a size
    // of 0 or npos: *length receives the units needed and the answer is 2004; 2005 without length.
    QDResult toWide(wchar_t* out, size_t size, size_t* length) const;

private:
    friend class QDNarrowStringTemplate<QDUTF8String>;

    // The encoding hooks of QDNarrowStringTemplate.
    size_t wholeCharacterSize(size_t size) const;
    static size_t wideToNarrowSize(const wchar_t* text);
    static void wideToNarrow(char* out, const wchar_t* text, size_t size);
};
