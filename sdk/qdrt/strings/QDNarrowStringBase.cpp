/*
 * Keeps a narrow string in one byte buffer: data starts as the single inlineByte and is swapped
 * for heap arrays by replaceBuffer, while numBytesAllocated, _numBytesUsed and numChars are kept
 * in step after each change. Assigning, appending and prepending all run through place, which
 * refuses while locked, measures the input within its limits, copies input lying inside the own
 * buffer first, grows, writes and terminates. getWritableBuffer and releaseWritableBuffer bracket
 * direct writes with the lock. Secure strings wipe a buffer before freeing or emptying it, and the
 * void forms report errors instead of returning them.
 */
#include "qdrt/strings/QDNarrowStringBase.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/memory/QDSecureWipe.h"
#include "qdrt/strings/QDCRTStrings.h"
#include "qdrt/strings/QDScratchArray.h"
#include "qdrt/strings/QDString.h"

namespace {

// "%.*g" of a real number is formatted within this many bytes, so at most 30 characters.
constexpr size_t kRealTextSize = 31;

// A negative limit of the int32 constructors means "no limit".
size_t limitOf(int32_t limit) {
    return limit < 0 ? QDNarrowStringBase::npos : static_cast<size_t>(limit);
}

}  // namespace

// An empty string points at its own inlineByte as a 1-byte buffer holding the terminator, so data
// is never null and no allocation is needed; _free restores this state.
QDNarrowStringBase::QDNarrowStringBase() noexcept
    : data(&inlineByte),
      numBytesAllocated(1),
      _numBytesUsed(0),
      numChars(0),
      secure(0),
      locked(0),
      inlineByte(0) {}

QDNarrowStringBase::~QDNarrowStringBase() {
    _free();
}

void QDNarrowStringBase::_constructorImpl(const char* text, int32_t charLimit, int32_t byteLimit) {
    constructFromText(text, limitOf(charLimit), limitOf(byteLimit));
}

void QDNarrowStringBase::_constructorImpl(const QDNarrowStringBase& other, int32_t charLimit) {
    // The terminator behind the other's text ends it; a byte limit would drop a sequence cut short
    // at its end, as one that might go on beyond the limit.
    qdReportResultIfError(3, _assign(other.data, limitOf(charLimit), npos), QD_LOCATION);
    secure = other.secure;
}

void QDNarrowStringBase::_constructorImpl(char c, int32_t count) {
    if (count < 0) {
        qdReportResultIfError(3, QDResult(QDError::eBadParameter, "Count < 0 in %s", QD_LOCATION_TEXT),
                              QD_LOCATION);
        return;
    }
    // A NUL fill would end the text at its first byte, and a count of 0 has nothing to write; both
    // keep the inline buffer.
    if (c == '\0' || count == 0) {
        return;
    }
    const size_t size = static_cast<size_t>(count);
    // One byte more for the terminator, none of the old text kept: a count of 3 with 'x' gives a
    // 4-byte buffer of three 'x' and the NUL.
    replaceBuffer(size + 1, 0, 0);
    std::memset(data, c, size);
    data[size] = '\0';
    _numBytesUsed = size;
    numChars = countChars(data, size);
}

void QDNarrowStringBase::_constructorImpl(int32_t value, uint32_t radix) {
    char text[kQDNumberTextSize] = {};
    // Only radix 10 formats the value as signed; other radices pass on its bit pattern as
    // unsigned, so -1 in radix 16 is converted as 0xFFFFFFFF.
    takeNumberText(radix == 10 ? qdItoa(value, text, sizeof text)
                               : qdUtoa(static_cast<uint32_t>(value), text, sizeof text, radix),
                   text);
}

void QDNarrowStringBase::_constructorImpl(uint32_t value, uint32_t radix) {
    char text[kQDNumberTextSize] = {};
    takeNumberText(qdUtoa(value, text, sizeof text, radix), text);
}

void QDNarrowStringBase::_constructorImpl(int64_t value, uint32_t radix) {
    char text[kQDNumberTextSize] = {};
    takeNumberText(radix == 10 ? qdI64toa(value, text, sizeof text)
                               : qdUi64toa(static_cast<uint64_t>(value), text, sizeof text, radix),
                   text);
}

void QDNarrowStringBase::_constructorImpl(uint64_t value, uint32_t radix) {
    char text[kQDNumberTextSize] = {};
    takeNumberText(qdUi64toa(value, text, sizeof text, radix), text);
}

void QDNarrowStringBase::_constructorImpl(int32_t precision, double value) {
    char text[kRealTextSize];
    // Only a negative return counts as failing; a longer result is cut to the 30 characters that
    // fit in text. On failure the error is logged and the string keeps its text.
    if (std::snprintf(text, sizeof text, "%.*g", precision, value) < 0) {
        qdResultFromErrno("snprintf", errno)
            .logError("Failure in QDNarrowStringBase::_constructorImpl(real64)");
        return;
    }
    const QDResult result = _assign(text, npos, npos);
    if (result._isQDResultError()) {
        result.logError("Failure in QDNarrowStringBase::_constructorImpl(real64)");
    }
}

// _assign, _append and _prepend differ only in the Placement they hand to place.
QDResult QDNarrowStringBase::_assign(const char* text, size_t numChars, size_t numBytes) {
    return place(Placement::eReplace, text, numChars, numBytes);
}

QDResult QDNarrowStringBase::_append(const char* text, size_t numChars, size_t numBytes) {
    return place(Placement::eAppend, text, numChars, numBytes);
}

QDResult QDNarrowStringBase::_prepend(const char* text, size_t numChars, size_t numBytes) {
    return place(Placement::ePrepend, text, numChars, numBytes);
}

void QDNarrowStringBase::assign(const QDNarrowStringBase& other) {
    qdReportResultIfError(3, _assign(other.data, npos, npos), QD_LOCATION);
    // The flag is only raised here, never cleared, so text from a secure string is wiped on
    // release; assign(const QDString&) instead follows its source both ways.
    if (other.secure != 0) {
        secure = 1;
    }
}

void QDNarrowStringBase::assign(const char* text) {
    // A null text is stored as the literal text "(null)" rather than failing.
    qdReportResultIfError(3, _assign(text != nullptr ? text : "(null)", npos, npos), QD_LOCATION);
}

QDResult QDNarrowStringBase::assign(const QDString& text) {
    // Up to its terminator, which ends a sequence cut short there as it ends the text.
    QD_RETURN_IF_ERROR(_assign(text.c_str(), npos, npos));
    // Set only after the copy succeeds, so a failed assignment leaves the flag unchanged.
    takeSecureFlag(text.isSecure());
    return QDError::eNoError;
}

void QDNarrowStringBase::append(const QDNarrowStringBase& other) {
    qdReportResultIfError(3, _append(other.data, npos, npos), QD_LOCATION);
    if (other.secure != 0) {
        secure = 1;
    }
}

void QDNarrowStringBase::append(const char* text) {
    qdReportResultIfError(3, _append(text, npos, npos), QD_LOCATION);
}

QDResult QDNarrowStringBase::compare(const char* text, size_t charLimit, size_t byteLimit) const {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // The terminator is counted, so that a text that is only a prefix compares unequal.
    size_t size = byteLimit;
    QD_RETURN_IF_ERROR(measure(text, charLimit, size, true));
    // With the terminator inside size, this string "abc" against "ab" compares 'c' with the NUL
    // and gives eGreaterThan.
    const int order = std::strncmp(data, text, size);
    if (order < 0) {
        return QDStatus::eLessThan;
    }
    return order > 0 ? QDStatus::eGreaterThan : QDStatus::eEqualTo;
}

QDResultCode QDNarrowStringBase::startsWith(const char* text) const noexcept {
    if (text == nullptr) {
        return QDError::eNullPointer;
    }
    // strnlen reads at most one byte more than this string holds, enough to tell a longer text:
    // for "abc" and "abcd" it stops at 4, above 3, giving eNo. An empty text matches at once.
    const size_t length = strnlen(text, _numBytesUsed + 1);
    if (length > _numBytesUsed) {
        return QDStatus::eNo;
    }
    return std::memcmp(data, text, length) == 0 ? QDStatus::eYes : QDStatus::eNo;
}

QDResultCode QDNarrowStringBase::endsWith(const char* text) const noexcept {
    if (text == nullptr) {
        return QDError::eNullPointer;
    }
    const size_t length = strnlen(text, _numBytesUsed + 1);
    if (length > _numBytesUsed) {
        return QDStatus::eNo;
    }
    return std::memcmp(data + _numBytesUsed - length, text, length) == 0 ? QDStatus::eYes : QDStatus::eNo;
}

void QDNarrowStringBase::toUpper() noexcept {
    for (size_t i = 0; i < _numBytesUsed; ++i) {
        // Byte by byte in the current C locale; the cast to unsigned char keeps bytes above 0x7F
        // in the range std::toupper accepts. Lengths do not change.
        data[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(data[i])));
    }
}

void QDNarrowStringBase::toLower() noexcept {
    for (size_t i = 0; i < _numBytesUsed; ++i) {
        data[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
    }
}

char* QDNarrowStringBase::setEmpty() noexcept {
    // The whole allocation is wiped, unused tail included; the buffer itself is kept and returned
    // for writing.
    if (secure != 0) {
        qdSecureWipe(data, numBytesAllocated);
    }
    data[0] = '\0';
    _numBytesUsed = 0;
    numChars = 0;
    return data;
}

char* QDNarrowStringBase::getWritableBuffer(size_t size) {
    // One writable buffer at a time: while locked, a second request is logged and gets null, and
    // place refuses to change the text.
    if (locked != 0) {
        QDLogger::log(3, nullptr, nullptr, "QDNarrowStringBase was already locked in %s", QD_LOCATION_TEXT);
        return nullptr;
    }
    // The buffer is only grown here, never shrunk; a failed growth is logged and the current
    // buffer is still locked and handed out.
    if (numBytesAllocated < size) {
        const QDResult result = setNumBytesAllocated(size, '\0');
        if (result._isQDResultError()) {
            result.logError("Failure in QDNarrowStringBase::getWritableBuffer");
        }
    }
    locked = 1;
    return data;
}

void QDNarrowStringBase::releaseWritableBuffer(size_t numBytes) {
    if (numBytes == npos) {
        // The text then ends inside the buffer whatever the caller wrote.
        data[numBytesAllocated - 1] = '\0';
        _numBytesUsed = std::strlen(data);
    } else {
        // The length must lie inside the allocation with the caller's NUL at it: 5 bytes written
        // into an 8-byte buffer pass numBytes 5 with a NUL at data[5].
        QD_REQUIRE(numBytes < numBytesAllocated && data[numBytes] == '\0');
        _numBytesUsed = numBytes;
    }
    numChars = countChars(data, _numBytesUsed);
    locked = 0;
}

void QDNarrowStringBase::_free() noexcept {
    if (data != &inlineByte) {
        if (secure != 0) {
            qdSecureWipe(data, numBytesAllocated);
        }
        delete[] data;
    }
    data = &inlineByte;
    inlineByte = '\0';
    numBytesAllocated = 1;
    _numBytesUsed = 0;
    numChars = 0;
    locked = 0;
}

void QDNarrowStringBase::constructFromText(const char* text, size_t charLimit, size_t byteLimit) {
    // Unlike assign(const char*), a null text is logged and nothing is stored.
    if (text == nullptr) {
        QDLogger::log(3, nullptr, nullptr,
                      "NULL pointer passed to QDNarrowStringBase::_constructorImpl(char*, int32, int32)");
        return;
    }
    qdReportResultIfError(3, _assign(text, charLimit, byteLimit), QD_LOCATION);
}

QDResult QDNarrowStringBase::lockedFailure(const char* className, const char* location) {
    return QDResult(QDError::eNoAccess, "%s was already locked in %s", className, location);
}

void QDNarrowStringBase::reallocate(size_t size, char fill) {
    // At most size - 1 bytes are kept so the terminator fits, and the rest is filled: "hello" with
    // size 8 and fill 'x' keeps 5 bytes, a NUL at 5 and 'x' at 6 and 7; with size 4 it keeps
    // "hel". size must be at least 1.
    const size_t keep = _numBytesUsed < size - 1 ? _numBytesUsed : size - 1;
    replaceBuffer(size, keep, 0);
    data[keep] = '\0';
    std::memset(data + keep + 1, fill, size - keep - 1);
    _numBytesUsed = keep;
    numChars = countChars(data, keep);
}

bool QDNarrowStringBase::isInsideBuffer(const char* p) const noexcept {
    // Compared as integers, since ordering pointers into unrelated arrays is unspecified; the
    // unsigned difference covers the whole allocation, unused tail included.
    const auto address = reinterpret_cast<uintptr_t>(p);
    const auto start = reinterpret_cast<uintptr_t>(data);
    return address >= start && address - start < numBytesAllocated;
}

void QDNarrowStringBase::takeSecureFlag(bool value) noexcept {
    // Clearing the flag wipes the bytes past the text first, since leftovers of earlier text there
    // would otherwise be freed unwiped later.
    if (secure != 0 && !value) {
        qdSecureWipe(data + _numBytesUsed, numBytesAllocated - _numBytesUsed);
    }
    secure = value ? 1 : 0;
}

void QDNarrowStringBase::replaceBuffer(size_t size, size_t keep, size_t offset) {
    // new throws std::bad_alloc on failure, before the old buffer is touched. The first keep bytes
    // of the old text go to offset; terminator and lengths are left to the caller.
    char* buffer = new char[size];
    std::memcpy(buffer + offset, data, keep);
    if (data != &inlineByte) {
        if (secure != 0) {
            qdSecureWipe(data, numBytesAllocated);
        }
        delete[] data;
    }
    data = buffer;
    numBytesAllocated = size;
}

QDResult QDNarrowStringBase::place(Placement placement, const char* text, size_t charLimit,
                                   size_t byteLimit) {
    if (locked != 0) {
        return lockedFailure("QDNarrowStringBase", QD_LOCATION_TEXT);
    }
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // The own text's start is refused outright; other pointers into the buffer are copied below.
    if (text == data) {
        return QDError::eBadParameter;
    }
    // size starts as the byte limit and measure narrows it to the bytes taken, without a
    // terminator.
    size_t size = byteLimit;
    QD_RETURN_IF_ERROR(measure(text, charLimit, size, false));

    // A piece of this string's own text would be freed or overwritten before it is read.
    const bool inside = isInsideBuffer(text);
    QDScratchArray<char> copy(inside ? size : 0, secure != 0);
    if (inside && size != 0) {
        if (!copy) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        std::memcpy(copy.get(), text, size);
        text = copy.get();
    }

    const size_t total = placement == Placement::eReplace ? size : _numBytesUsed + size;
    switch (placement) {
        case Placement::eReplace:
            // One byte more is needed for the terminator: 3 bytes used in an 8-byte buffer plus 5
            // appended gives total 8, so the buffer grows to 9.
            if (total >= numBytesAllocated) {
                replaceBuffer(total + 1, 0, 0);
            }
            std::memcpy(data, text, size);
            break;
        case Placement::eAppend:
            if (total >= numBytesAllocated) {
                replaceBuffer(total + 1, _numBytesUsed, 0);
            }
            std::memcpy(data + _numBytesUsed, text, size);
            break;
        case Placement::ePrepend:
            if (total >= numBytesAllocated) {
                // Growing copies the old text to offset size, leaving the front free; in place,
                // memmove shifts it, as source and destination overlap.
                replaceBuffer(total + 1, _numBytesUsed, size);
            } else {
                std::memmove(data + size, data, _numBytesUsed);
            }
            std::memcpy(data, text, size);
            break;
    }
    data[total] = '\0';
    // Only the added bytes are counted; append and prepend add them to the old count, replace
    // takes them alone.
    const size_t addedChars = countChars(text, size);
    numChars = placement == Placement::eReplace ? addedChars : numChars + addedChars;
    _numBytesUsed = total;
    return QDError::eNoError;
}

void QDNarrowStringBase::takeNumberText(QDResultCode conversion, const char* text) {
    // A failed conversion is only reported; whatever text it left is assigned anyway.
    qdReportResultIfError(3, QDResult(conversion), QD_LOCATION);
    qdReportResultIfError(3, _assign(text, npos, npos), QD_LOCATION);
}
