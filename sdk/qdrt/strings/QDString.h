// QDString: the library's text type, UTF-8 bytes in an owned buffer with a cached byte length and a
// secure flag. Every length, position and count is in bytes; nothing here decodes UTF-8 except the
// conversions to wide and one-byte text and copyTo. The text is a C string: a NUL inside ends it.
//
// Storage: the empty string points at a byte inside the object and allocates nothing; a buffer,
// once taken, comes from the optional allocator (which must outlive the string) or the heap, grows
// with 33 to 48 spare bytes (capacities a multiple of 16) and never shrinks until clear() or
// destruction. A secure string's whole buffer is wiped before it is released or emptied in place,
// and the string prints as "(secure)". No lock: one thread at a time.
//
// Sizes, positions and counts of all ones (npos) mean "no limit", "to the end" or "the whole text"
// as each operation says; a search that finds nothing answers npos. Yes-or-no answers and
// comparisons come back as QDStatus codes. Operations that cannot return a result (constructors,
// operators) log their failures at level 3.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <locale>
#include <string>

#include "qdrt/core/IBufferAllocator.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDSecureWipe.h"
#include "qdrt/strings/QDAsciiText.h"

class QDAsciiString;
class QDUTF8String;

class QDString {
public:
    static constexpr size_t npos = SIZE_MAX;

    // ---- Construction. Copies take the other's secure flag; every other form starts clear.

    QDString() noexcept;
    // Empty; every buffer of this string comes from the allocator.
    explicit QDString(IBufferAllocator* allocator) noexcept;
    QDString(const QDString& other);
    // The first count bytes of the other's text (fewer at its end; npos: all).
    QDString(const QDString& other, size_t count);
    QDString(const QDString& other, size_t count, IBufferAllocator* allocator);
    // UTF-8 text; null gives the empty string.
    QDString(const char* text);  // NOLINT(google-explicit-constructor): text literals are strings
    // Bytes up to the first NUL, taken as UTF-8 as they are; null gives the empty string.
    explicit QDString(const uint8_t* bytes);
    // One-byte text converted to UTF-8 (as assignFromAscii).
    explicit QDString(QDAsciiText text);
    // count copies of the byte c (the low byte of a wide c). A NUL c gives the empty string with
    // room for count bytes; a count of 0 or below gives the empty string.
    QDString(char c, int32_t count);
    QDString(wchar_t c, int32_t count);
    // The number as text: radix 10 in decimal (signed types with a minus sign), any other radix the
    // bit pattern as unsigned with digits 0-9a-z. A radix other than 10 outside 2 to 36 is a failed
    // requirement (logged, then QDRequireException).
    QDString(int32_t value, uint32_t radix);
    QDString(uint32_t value, uint32_t radix);
    QDString(long value, uint32_t radix);
    QDString(unsigned long value, uint32_t radix);
    QDString(long long value, uint32_t radix);
    QDString(unsigned long long value, uint32_t radix);
    // The value as "%.*g" of the precision; a precision of 18 or more is a failed requirement.
    QDString(double value, uint8_t precision);
    // The value as an output stream imbued with the locale writes it at the precision (the shorter
    // of plain and exponent notation, with the locale's decimal separator); precision below 18.
    QDString(double value, uint8_t precision, const std::locale& locale);
    // The bytes up to the first NUL.
    QDString(const std::string& text);  // NOLINT(google-explicit-constructor)
    // The narrow string's UTF-8 bytes, or its one-byte text converted, with its secure flag, so
    // that a secret stays secret in either type. A failure leaves the string empty, unreported.
    QDString(const QDUTF8String& text);   // NOLINT(google-explicit-constructor)
    QDString(const QDAsciiString& text);  // NOLINT(google-explicit-constructor)

    // Wipes a secure buffer, then releases it.
    ~QDString();

    // ---- Storage primitives.

    // The worker behind every assignment, append, prepend and insertion: inserts the bytes of
    // source up to its NUL, at most count (npos: no limit), at position; a position of npos replaces
    // the whole text. A count of 0 empties the string (as setEmpty) when position is npos and
    // otherwise does nothing. 2002 for a null source, 2016 "Bounds check failed in %s" for a position
    // beyond the length, 2004 when the allocator gives no buffer; the string is unchanged on failure.
    // The source may lie inside this string's own buffer.
    QDResult _insert(const char* source, size_t position, size_t count);
    // The same with the whole source; failures are handed up.
    QDResult _insert(const char* source, size_t position);
    // Sets the length to newLength: shorter cuts, longer fills with fill (a NUL fill leaves the
    // length as it was, so the buffer only gains room). 2004 when the allocator gives no buffer.
    QDResult _resize(char fill, size_t newLength);

    uint64_t getNumBytesAllocated() const noexcept { return capacity_; }
    bool isSecure() const noexcept { return secure_ != 0; }
    // Releasing a buffer never clears the flag; only this and the copying operations set it.
    void setSecure(bool secure) noexcept { secure_ = secure ? 1 : 0; }
    // Never null.
    const char* c_str() const noexcept { return data_; }
    // The length in bytes, measured (up to the first NUL) when a writable buffer left it open. Defined
    // here: it is asked for on every path, and the call cost more than the answer.
    uint64_t getLength() const noexcept {
        if (length_ == npos) {
            length_ = std::strlen(data_);
        }
        return length_;
    }
    uint64_t getNumBytes() const noexcept { return getLength(); }
    // QDStatus::eYes for length 0, else eNo.
    QDResultCode isEmpty() const noexcept;
    // Empties the string and keeps its buffer; a secure buffer is wiped whole. Defined here: a reused
    // text is emptied often, and the call cost more than the work.
    void setEmpty() noexcept {
        if (isSecure()) {
            qdSecureWipe(data_, capacity_);
        } else {
            data_[0] = 0;
        }
        length_ = 0;
    }
    // Empties the string and gives its buffer back (wiped when secure); keeps the flag.
    void clear() noexcept;

    // ---- Assignment. The secure flag stays unless stated.

    // Replaces the text; failures are handed up (2002 for null).
    QDResult assign(const char* text);
    // Replaces the text with at most count bytes of text (npos: up to its NUL); 2002 for null.
    QDResult assign(const char* text, size_t count);
    // Exactly the length bytes at text, which hold no NUL: as assign(text, length), for a caller that
    // has scanned the bytes already (a parser filling reused texts). Bytes that fit the buffer
    // replace the text in place, without being measured again; defined here so that this inlines.
    QDResult assignMeasured(const char* text, size_t length) {
        // An empty text (which wipes a secure buffer), a null one and one that needs a larger buffer
        // take assign's way.
        if (length == 0 || length >= capacity_ || text == nullptr) {
            return assign(text, length);
        }
        // The bytes may lie inside this string's own buffer.
        std::memmove(data_, text, length);
        data_[length] = 0;
        length_ = length;
        return QDError::eNoError;
    }
    // The first count bytes of the other's text; on success the flag becomes the other's.
    QDResult assign(const QDString& other, size_t count);
    // Wide text (UTF-16 units in 32-bit elements) converted to UTF-8; lone surrogates become U+FFFD.
    // 2002 for null, 2004 when the buffer cannot grow.
    QDResult assign(const wchar_t* text);
    // One-byte text, each byte its own code point, converted to UTF-8; 2002 for null, 2004 when
    // the intermediate wide text cannot be allocated.
    QDResult assignFromAscii(const char* text);
    // The flag becomes the other's, then the text is copied; nothing when other is this string.
    QDString& operator=(const QDString& other);
    // A null text assigns "(null)".
    QDString& operator=(const char* text);
    QDString& operator=(const std::string& text);

    // ---- Writable buffer, for code that fills the string directly.

    // Returns the buffer with room for at least size bytes (the text and its length unchanged, new
    // bytes zero). When it cannot grow the failure is logged and the smaller buffer returned: check
    // getNumBytesAllocated(). The caller may write up to the capacity and must not otherwise use the
    // string until releaseWritableBuffer().
    char* getWritableBuffer(size_t size);
    // Ends the writing: npos leaves the length to be measured up to the first NUL (the buffer's last
    // byte is forced to NUL); any other length must be below the capacity and index a NUL byte
    // (a failed requirement otherwise).
    void releaseWritableBuffer(size_t length);

    // ---- Conversions out of the string.

    // "(secure)" for a secure string, else a copy of the text.
    std::string toStdString() const;
    // Wide text with a terminator into out (size units, whole characters only); *length, when given,
    // receives the units written with the terminator; 2000. Without out, or with size 0 or npos:
    // *length receives the units needed with the terminator and the answer is 2004; 2005 without
    // length.
    QDResult toWide(wchar_t* out, size_t size, size_t* length) const;
    // One-byte text into out, cut to size bytes (with terminate, the last written byte is the
    // NUL); characters above U+00FF become '?', two of them for a character above U+FFFF. Measures
    // as toWide without out (the units, plus the terminator with terminate). 2004 when the
    // intermediate wide text cannot be allocated.
    QDResult toAscii(char* out, size_t size, size_t* length, bool terminate) const;
    // UTF-8 bytes into out: the whole text when it and the terminator (when asked) fit, else the
    // longest prefix of whole characters of at most size - 1 bytes, then the NUL when asked.
    // *copied receives the bytes written, NUL included. Measures as toWide without out.
    QDResult copyTo(uint8_t* out, size_t size, size_t* copied, bool terminate) const;

    // ---- Comparison. A null C string compares as the empty text unless a result is given for it.

    // strcmp, strncmp and their ASCII case-blind forms.
    int compare(const char* other) const noexcept;
    int ncompare(const char* other, size_t n) const noexcept;
    int icompare(const char* other) const noexcept;
    int nicompare(const char* other, size_t n) const noexcept;
    // QDStatus::eLessThan, eGreaterThan or eEqualTo over at most n bytes (npos: the whole texts).
    // The C-string forms answer 2002 "NULL pointer in %s" for null.
    QDResult compare(const QDString& other, size_t n) const;
    QDResult compare(const char* other, size_t n) const;
    QDResult compareNoCase(const QDString& other, size_t n) const;
    QDResult compareNoCase(const char* other, size_t n) const;
    // QDStatus::eYes when the whole texts are equal, else eNo (also for null).
    QDResultCode equals(const QDString& other) const noexcept;
    QDResultCode equals(const char* other) const noexcept;
    bool operator==(const QDString& other) const noexcept { return compare(other.data_) == 0; }
    bool operator==(const char* other) const noexcept { return compare(other) == 0; }
    bool operator!=(const QDString& other) const noexcept { return compare(other.data_) != 0; }
    bool operator!=(const char* other) const noexcept { return compare(other) != 0; }
    // Both texts read as real numbers: -1, 0 or 1 (also for numbers that do not compare); -2 when
    // either is missing or does not start with a number.
    int32_t compareAsNumber(const char* other) const noexcept;

    // ---- Search. Each answers a byte index or npos; an empty string, a null argument or a start
    // at or beyond the length find nothing.

    // The first occurrence starting at or after start; an empty text is found at start.
    size_t find(const char* text, size_t start = 0) const noexcept;
    size_t find(const QDString& text, size_t start = 0) const noexcept;
    // The last occurrence that ends at least fromEnd bytes before the end.
    size_t findLast(const char* text, size_t fromEnd = 0) const noexcept;
    size_t findLast(const QDString& text, size_t fromEnd = 0) const noexcept;
    // The first index at or after start whose byte is (is not) one of the characters.
    size_t findFirstOf(const char* characters, size_t start = 0) const noexcept;
    size_t findFirstOf(const QDString& characters, size_t start = 0) const noexcept;
    size_t findFirstNotOf(const char* characters, size_t start = 0) const noexcept;
    size_t findFirstNotOf(const QDString& characters, size_t start = 0) const noexcept;
    // The last index at or before length - 1 - fromEnd whose byte is (is not) one of the characters.
    size_t findLastOf(const char* characters, size_t fromEnd = 0) const noexcept;
    size_t findLastOf(const QDString& characters, size_t fromEnd = 0) const noexcept;
    size_t findLastNotOf(const char* characters, size_t fromEnd = 0) const noexcept;
    size_t findLastNotOf(const QDString& characters, size_t fromEnd = 0) const noexcept;
    // QDStatus::eYes for an empty text or one that occurs; eNo otherwise and for null.
    QDResultCode contains(const QDString& text) const noexcept;
    QDResultCode contains(const char* text) const noexcept;

    // ---- Prefix, suffix and pieces.

    // QDStatus::eYes when the text begins (ends) with the given bytes (an empty one always), else
    // eNo; the bare code 2002 for null.
    QDResultCode startsWith(const QDString& prefix) const noexcept;
    QDResultCode startsWith(const char* prefix) const noexcept;
    QDResultCode endsWith(const QDString& suffix) const noexcept;
    QDResultCode endsWith(const char* suffix) const noexcept;
    // count bytes from start (npos: to the end; cut at the end), with this string's flag. A start
    // beyond the length gives an empty string.
    QDString substr(size_t start, size_t count) const;
    // The first count bytes; npos gives a fresh empty string.
    QDString left(size_t count) const;
    // The last count bytes (all of them for a larger count); npos gives a fresh empty string.
    QDString right(size_t count) const;
    // The byte at index, or NUL at or beyond the length.
    char charAt(size_t index) const noexcept;
    char operator[](size_t index) const noexcept { return charAt(index); }

    // ---- Editing. A source text may lie inside this string's own buffer. The QDString forms make
    // this string secure when the other is.

    // count bytes of text (npos: up to its NUL) at the end, at the front or at position (2016
    // "Bounds check failed in %s" beyond the length).
    QDResult append(const char* text, size_t count = npos);
    QDResult append(const QDString& other, size_t count = npos);
    QDResult prepend(const char* text, size_t count = npos);
    QDResult prepend(const QDString& other, size_t count = npos);
    QDResult insert(size_t position, const QDString& other, size_t count = npos);
    QDResult insert(size_t position, const char* text, size_t count = npos);
    // Removes up to count bytes from start; 2016 for a start at or beyond the length.
    QDResult remove(size_t start, size_t count);
    // Removes everything from start; 2016 unless start is below the length.
    QDResult removeFrom(size_t start);
    // Drops the last count bytes (all of them when count reaches the length).
    QDResult removeLast(size_t count);
    // Cuts the text to length bytes when it is longer.
    QDResult truncate(size_t length);
    // Sets the byte at index (a NUL ends the text there); 2016 at or beyond the length.
    QDResult setCharAt(char c, size_t index);
    // Remove the first, the last, or every occurrence of text; 2002 for null; nothing for an empty
    // text or none found.
    QDResult _remove1(const char* text);
    QDResult _remove2(const char* text);
    QDResult _remove3(const char* text);
    // Removes every byte that is one of the characters; 2002 for null, 2005 for an empty set.
    QDResult removeAnyOf(const char* characters);
    // Removes count bytes at start (as remove), then inserts the whole text there; 2002 for null.
    QDResult _replace(size_t start, size_t count, const char* text);
    // Overwrites with's length in bytes at position with with.
    QDResult replace(size_t position, const QDString& with);
    // Removes the smaller of count and with's length at position, then inserts all of with; for
    // the C-string form npos means with's length.
    QDResult replace(size_t position, const QDString& with, size_t count);
    QDResult replace(size_t position, const char* with, size_t count);
    // Replace the first, the last or every occurrence of what; 2005 "Empty string in %s" for an
    // empty what. replaceAll never searches the text it has just inserted.
    QDResult replaceFirst(const QDString& what, const QDString& with);
    QDResult replaceLast(const QDString& what, const QDString& with);
    QDResult replaceAll(const QDString& what, const QDString& with);
    // Sets the length (see _resize; the low byte of a wide fill); npos gives 2005 "Negative length in %s".
    QDResult resize(size_t length, char fill);
    QDResult resize(size_t length, wchar_t fill);

    // ---- Trimming.

    // Mode 1 removes the leading bytes that are in the set, mode 2 the trailing ones; 2002 for a
    // null set, 2005 for an empty set or another mode.
    QDResult _trim(const char* characters, uint32_t mode);
    // Both ends, of " \n\r\t" or of the given set.
    QDResult trim();
    QDResult trim(const QDString& characters);
    QDResult trim(const char* characters);

    // ---- Case and order: ASCII letters only, whatever the process locale; bytes, not characters.

    QDResult toUpper() noexcept;
    QDResult toLower() noexcept;
    QDResult reverse() noexcept;

    // ---- Tokens.

    // Skips the delimiters from position, puts the next run of other bytes into token (with this
    // string's flag) and leaves position on the delimiter that ended it. 2008 when no token is left,
    // 2016 for a position beyond the length, 2002 for null and 2021 for empty delimiters. The token
    // is emptied first in every case.
    QDResult getNextToken(QDString& token, size_t& position, const char* delimiters) const;
    // Appends every token to the list (earlier entries stay); 2002 for null, 2021 for empty
    // delimiters, otherwise 2000.
    QDResult split(std::list<QDString>& tokens, const char* delimiters) const;

    // ---- Formatting. The arguments may point into this string's own text. 2002 for a null
    // format, 2005 for a format inside this string's buffer; a failed vsnprintf is handed up as its
    // errno with the string unchanged.

    // Replaces the text with the printf-style text, cut to 2147483645 bytes (1006 when cut).
    QDResult format(const char* format, ...) QD_PRINTF_FORMAT(2, 3);
    QDResult vformat(const char* format, va_list arguments);
    // The same, cut to maxLength bytes (1006 when cut); npos leaves the string empty with 2005.
    QDResult format(size_t maxLength, const char* format, ...) QD_PRINTF_FORMAT(3, 4);

    // ---- Parsing numbers: strtol and its kin in the radix (2 to 36, else 2005 "Radix %d in %s"),
    // leading white space and a sign accepted, whatever follows ignored, no range check (the 32-bit
    // forms keep the low 32 bits). 2017 "String "%s" not a number in %s" when no digit was read.

    QDResult toInt32(int32_t& out, int32_t radix) const;
    QDResult toUInt32(uint32_t& out, int32_t radix) const;
    QDResult toInt64(int64_t& out, int32_t radix) const;
    QDResult toUInt64(uint64_t& out, int32_t radix) const;
    // strtod; 2017 for an empty string or no number.
    QDResult toReal64(double& out) const;
    // strtod; false for an empty string or no number.
    bool parseReal64(double& out) const noexcept;

    // ---- Operators. Failures are logged at level 3 ("Failure in QDString += operator").

    QDString& operator+=(const QDString& other);
    QDString& operator+=(const char* text);

    // ---- Diagnostics: the text (or "(secure)") to standard output or standard error.

    QDResult print() const;
    QDResult dump() const;

private:
    // _remove1 (last false) and _remove2 (last true).
    QDResult _removeOne(const char* text, bool last);
    // replaceFirst (last false) and replaceLast (last true).
    QDResult _replaceOne(const QDString& what, const QDString& with, bool last);
    // Returns the buffer to the empty state, keeping the flag and the allocator.
    void _free() noexcept;

    char* allocateBuffer(size_t size);
    void releaseBuffer(char* buffer, size_t size) noexcept;
    // Clears the flag after wiping the bytes behind the text, so that no secret stays behind
    // unprotected in a buffer that is no longer secure.
    void dropSecure() noexcept;
    // Takes the secure flag of a string whose text this one has just taken.
    void takeSecureFlag(bool secure) noexcept;
    QDResult formatCapped(size_t maxLength, const char* format, va_list arguments);
    // True when [text, text + size] touches this string's buffer.
    bool overlaps(const char* text, size_t size) const noexcept;

    IBufferAllocator* allocator_ = nullptr;  // not owned; null: buffers from array new
    char* data_;                             // never null; &inlineByte_ while no buffer is owned
    uint64_t capacity_ = 1;                  // bytes usable at data_, terminator included
    mutable uint64_t length_ = 0;            // bytes before the terminator; npos: not yet measured
    uint8_t secure_ = 0;                     // 1: the text is secret
    char inlineByte_ = 0;                    // the terminator of the empty string
};

bool operator==(const char* a, const QDString& b) noexcept;
bool operator!=(const char* a, const QDString& b) noexcept;

// A copy of a with b appended, secure when either is.
QDString operator+(const QDString& a, const QDString& b);
QDString operator+(const char* a, const QDString& b);
QDString operator+(const QDString& a, const char* b);
