// One-byte text, one character a byte: the protocol text of header lines, host names, status texts
// and request lines, and the text of the file code. The buffer, the counts, the secure flag and the
// writable-buffer lock are those of QDNarrowStringBase; one thread at a time.
//
// The searches answer a byte index or npos; they log "NULL pointer in %s" for a null argument and
// "Bounds check failed in %s" for a start at or beyond the end (level 3) and answer npos.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDNarrowStringTemplate.h"

class QDAsciiString : public QDNarrowStringTemplate<QDAsciiString> {
public:
    static constexpr const char* kClassName = "QDAsciiString";

    QDAsciiString();
    // The first count bytes of text (npos: up to its NUL). A null text is logged and gives the
    // empty string.
    explicit QDAsciiString(const char* text, size_t count = npos);
    // count copies of c; a NUL c gives the empty string; a negative count is reported (2005).
    QDAsciiString(char c, int32_t count);
    // count copies of the one-byte form of c, "?" for a c of 256 or more.
    QDAsciiString(wchar_t c, int32_t count);
    // The number as text: radix 10 in decimal, any other radix the bit pattern as unsigned with
    // digits 0-9a-z; a radix other than 10 outside 2 to 36 is a failed requirement.
    QDAsciiString(int32_t value, uint32_t radix);
    QDAsciiString(uint32_t value, uint32_t radix);
    QDAsciiString(int64_t value, uint32_t radix);
    QDAsciiString(uint64_t value, uint32_t radix);
    // "%.*g" of value at the precision, at most 30 characters.
    QDAsciiString(int32_t precision, double value);
    // The bytes up to its size or its first NUL.
    explicit QDAsciiString(const std::string& text);
    // The other's text and secure flag.
    QDAsciiString(const QDAsciiString& other);
    // Takes the other's buffer; the other is left empty.
    QDAsciiString(QDAsciiString&& other) noexcept;
    ~QDAsciiString() override = default;

    // The other's text, then its secure flag.
    QDAsciiString& operator=(const QDAsciiString& other) { return assignFrom(other); }
    // The text; clears the secure flag.
    QDAsciiString& operator=(const std::string& text) { return assignFrom(text); }

    // ---- The encoding.

    size_t countChars(const char* bytes, size_t numBytes) const override;
    QDResult measure(const char* text, size_t numChars, size_t& numBytes, bool addTerminator) const override;

    // ---- Comparison and search.

    // QDStatus::eLessThan, eGreaterThan or eEqualTo of strcasecmp (npos count) or strncasecmp over
    // count bytes. 2002 for null.
    QDResult compareNoCase(const char* text, size_t count) const;
    // The first occurrence of text at or after start.
    size_t find(const char* text, size_t start) const;
    size_t find(const QDNarrowStringBase& text, size_t start) const;
    // The first index at or after start whose byte is (is not) one of the characters.
    size_t findFirstOf(const char* characters, size_t start) const;
    size_t findFirstNotOf(const char* characters, size_t start) const;

    // ---- Pieces. Each takes this string's secure flag, except an empty piece made of nothing.

    // count bytes from start (npos: to the end; cut at the end). A start beyond the end gives an
    // empty string with the flag clear.
    QDAsciiString substr(size_t start, size_t count) const;
    // The first (last) count bytes, all of them for a larger count; 0 or npos gives an empty string.
    QDAsciiString left(size_t count) const;
    QDAsciiString right(size_t count) const;

    // ---- Editing, without looking at the lock.

    // Removes count bytes from start (npos, or a count reaching the end: everything from start).
    // 2016 "Bounds check failed in %s" for a start at or beyond the end.
    QDResult remove(size_t start, size_t count);

    // ---- Formatting. 2002 for a null format; 2005 for a format inside this string's own buffer.
    // The arguments may point into this string's own text. A failing vsnprintf is handed up as
    // its errno with the string unchanged.

    // Replaces the text with the printf-style text, cut to 2147483645 bytes (1006 when cut).
    // 2004 while the string is locked.
    QDResult format(const char* format, ...) QD_PRINTF_FORMAT(2, 3);
    // Makes the buffer exactly maxLength + 1 bytes (npos: keeps its size) and formats into it,
    // cut to maxLength bytes (1006 when cut). 2001 "Not enough room in %s" for no room at all.
    QDResult format(size_t maxLength, const char* format, ...) QD_PRINTF_FORMAT(3, 4);

    // ---- Conversions out of the string.

    // strtol (strtoul) of the text in radix (2 to 36, else 2005 "Radix %d in %s"), cut to 32 bits;
    // 2017 "String "%s" not a number in %s" when no digit was read, out then untouched.
    QDResult toInt32(int32_t& out, int32_t radix) const;
    QDResult toUInt32(uint32_t& out, int32_t radix) const;
    // Wide text with a terminator into out (size units, the last written one a 0); *length, when
    // given, receives the units written; 2000. Without out, or with a size of 0 or npos: *length
    // receives the units needed and the answer is 2004; 2005 without length.
    QDResult toWide(wchar_t* out, size_t size, size_t* length) const;

private:
    friend class QDNarrowStringTemplate<QDAsciiString>;

    // The formatting of both format forms, once the format has been checked.
    QDResult formatUnbounded(const char* format, va_list arguments);
    QDResult formatBounded(size_t maxLength, const char* format, va_list arguments);

    // The encoding hooks of QDNarrowStringTemplate.
    size_t wholeCharacterSize(size_t size) const noexcept { return size; }
    static size_t wideToNarrowSize(const wchar_t* text);
    static void wideToNarrow(char* out, const wchar_t* text, size_t size);
};
