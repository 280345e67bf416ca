// The common part of the narrow strings QDAsciiString and QDUTF8String: text that knows its
// encoding and keeps its character count next to its byte count. Owns one heap buffer of exactly
// the bytes needed plus the terminator (or points at a byte inside the object while empty); the
// subclass supplies the encoding through the virtual operations. A secure string's buffer is wiped
// before it is released or emptied.
//
// A writable buffer handed out by getWritableBuffer locks the string until releaseWritableBuffer
// (or unlock): meanwhile every operation that could move the buffer refuses with 2006
// (QDError::eNoAccess). The lock guards that protocol within one thread; a narrow string is used by
// one thread at a time.
//
// Sizes and counts of all ones (npos) mean "no limit" or "up to the terminator". Yes-or-no answers
// and comparisons come back as QDStatus codes. Operations that cannot return a result report their
// failures in the log at level 3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"

class QDString;

class QDNarrowStringBase {
public:
    static constexpr size_t npos = SIZE_MAX;

    // ---- The encoding, supplied by the subclass.

    // The characters in numBytes bytes as this encoding counts them.
    virtual size_t countChars(const char* bytes, size_t numBytes) const = 0;
    // On entry numBytes is a byte limit and numChars a character limit (npos: none); on return
    // numBytes holds the bytes the first numChars characters of text take within the limit,
    // stopping at a NUL (counted with addTerminator when the text ends within the limit).
    // 2021 (QDError::ePreconditionFailed) for a null text.
    virtual QDResult measure(const char* text, size_t numChars, size_t& numBytes,
                             bool addTerminator) const = 0;

    // Wipes a secure buffer, then releases it.
    virtual ~QDNarrowStringBase();

    // Makes the buffer exactly size bytes and keeps as much of the text as fits; where a cut would
    // split a character, the buffer grows by the few bytes that keep that character whole. 2006
    // while locked, 2005 "Negative length in %s" for npos; a size of 0 or 1 releases the buffer.
    // The bytes behind the kept text's terminator are set to fill.
    virtual QDResult setNumBytesAllocated(size_t size, char fill) = 0;
    // Replaces the text with wide text (UTF-16 units in 32-bit elements) in this encoding. 2006
    // while locked, 2002 for null.
    virtual QDResult assign(const wchar_t* text) = 0;

    // ---- Changing the text. Each refuses with 2006 while locked and 2002 for a null text, and
    // takes at most numChars characters and numBytes bytes of text (npos: no limit), stopping at a
    // NUL. The text may lie inside this string's own buffer, but not at its very start (2005). The
    // secure flag stays; a refused call leaves the string as it was.

    QDResult _assign(const char* text, size_t numChars, size_t numBytes);
    QDResult _append(const char* text, size_t numChars, size_t numBytes);
    QDResult _prepend(const char* text, size_t numChars, size_t numBytes);

    // The other's text; the string becomes secure when the other is. Failures are reported.
    void assign(const QDNarrowStringBase& other);
    // The text; null assigns "(null)". Failures are reported.
    void assign(const char* text);
    // The QDString's bytes; on success the secure flag becomes the QDString's.
    QDResult assign(const QDString& text);
    // Appends the other's text; the string becomes secure when the other is. Failures are reported.
    void append(const QDNarrowStringBase& other);
    void append(const char* text);

    // ---- Comparison and tests.

    // QDStatus::eLessThan, eGreaterThan or eEqualTo of strncmp over the measured bytes of text,
    // its terminator counted, so that a mere prefix compares unequal. 2002 for null.
    QDResult compare(const char* text, size_t numChars, size_t numBytes) const;
    // QDStatus::eYes when the text begins (ends) with the given bytes (an empty one always), else
    // eNo; the bare code 2002 for null.
    QDResultCode startsWith(const char* text) const noexcept;
    QDResultCode endsWith(const char* text) const noexcept;

    // ---- In place, without looking at the lock.

    // Every byte through the C library's toupper or tolower; the counts stay.
    void toUpper() noexcept;
    void toLower() noexcept;
    // Empties the text and keeps the buffer (wiped whole when secure); returns it.
    char* setEmpty() noexcept;

    // ---- State.

    // Never null.
    const char* c_str() const noexcept { return data; }
    uint64_t getNumBytesUsed() const noexcept { return _numBytesUsed; }
    uint64_t getNumBytesAllocated() const noexcept { return numBytesAllocated; }
    // The characters, as the subclass counts them.
    uint64_t getLength() const noexcept { return numChars; }
    QDResultCode isEmpty() const noexcept { return numChars == 0 ? QDStatus::eYes : QDStatus::eNo; }
    bool isSecure() const noexcept { return secure != 0; }
    void setSecure(bool value) noexcept { secure = value ? 1 : 0; }

    // ---- The writable-buffer lock.

    void lock() noexcept { locked = 1; }
    void unlock() noexcept { locked = 0; }
    QDResultCode isLocked() const noexcept { return locked != 0 ? QDStatus::eYes : QDStatus::eNo; }
    // The buffer, grown to at least size bytes, for the caller to write into; locks the string.
    // Null (logged) when it is locked already. When it cannot grow, the failure is logged and the
    // smaller buffer returned: check getNumBytesAllocated().
    char* getWritableBuffer(size_t size);
    // Ends the writing and unlocks: npos takes the text up to the first NUL in the buffer (its last
    // byte is forced to NUL); any other length must be below the buffer's size and index the
    // caller's NUL (a failed requirement otherwise).
    void releaseWritableBuffer(size_t numBytes);

    // Releases the buffer (wiped when secure) and unlocks; the secure flag stays.
    void _free() noexcept;

protected:
    // The empty state; subclass constructors then call one _constructorImpl.
    QDNarrowStringBase() noexcept;
    QDNarrowStringBase(const QDNarrowStringBase&) = delete;
    QDNarrowStringBase& operator=(const QDNarrowStringBase&) = delete;

    // Construction bodies. They use the subclass's virtual operations, so every subclass
    // constructor calls one of them from its body. Failures are reported at level 3 and leave the
    // string empty.

    void _constructorImpl() noexcept {}
    // At most numChars characters and numBytes bytes of text (negative: no limit). A null text is
    // logged and gives the empty string.
    void _constructorImpl(const char* text, int32_t numChars, int32_t numBytes);
    // The other's text, at most numChars characters (negative: no limit); secure when the other is.
    void _constructorImpl(const QDNarrowStringBase& other, int32_t numChars);
    // count copies of c; a NUL c gives the empty string; a negative count 2005 "Count < 0 in %s".
    void _constructorImpl(char c, int32_t count);
    // The number as text, in decimal for radix 10, else the bit pattern as unsigned with digits
    // 0-9a-z; a radix other than 10 outside 2 to 36 is a failed requirement.
    void _constructorImpl(int32_t value, uint32_t radix);
    void _constructorImpl(uint32_t value, uint32_t radix);
    void _constructorImpl(int64_t value, uint32_t radix);
    void _constructorImpl(uint64_t value, uint32_t radix);
    // "%.*g" of the value, at most 30 characters.
    void _constructorImpl(int32_t precision, double value);

    // The text of the constructors with a byte and character limit of their own width.
    void constructFromText(const char* text, size_t charLimit, size_t byteLimit);
    // The 2006 refusal of a changing operation, naming the class: "<className> was already locked
    // in <location>".
    static QDResult lockedFailure(const char* className, const char* location);
    // Step shared by the setNumBytesAllocated of the subclasses once they have checked the lock and
    // the size and chosen where to cut: a buffer of exactly size bytes (at least 2) with as much of
    // the text as fits and fill behind its terminator.
    void reallocate(size_t size, char fill);
    // True when p points into this string's buffer.
    bool isInsideBuffer(const char* p) const noexcept;
    // Sets the flag to that of a text just taken over; a flag that drops first wipes the bytes
    // behind the new text, so that no secret stays behind in a buffer that is no longer secure.
    void takeSecureFlag(bool value) noexcept;
    // Replaces the buffer by a new one of exactly size bytes, holding the first keep bytes of the
    // old one at offset (nothing else is written); the old one is wiped when secure and released.
    void replaceBuffer(size_t size, size_t keep, size_t offset);

    char* data;                  // the text, NUL-terminated; &inlineByte while nothing is allocated
    uint64_t numBytesAllocated;  // bytes at data; 1 for the inline byte
    uint64_t _numBytesUsed;      // bytes of the text, without the terminator
    uint64_t numChars;           // the subclass's count of the used bytes
    uint8_t secure;              // 1: the text is secret; the buffer is wiped before release
    uint8_t locked;              // 1: a writable buffer is out
    char inlineByte;             // the terminator of the empty string

private:
    // Where the measured text goes: replacing, after or in front of the current text.
    enum class Placement { eReplace, eAppend, ePrepend };
    QDResult place(Placement placement, const char* text, size_t charLimit, size_t byteLimit);
    void takeNumberText(QDResultCode conversion, const char* text);
};
