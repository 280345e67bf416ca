/*
 * A narrow string whose every character is one byte, so character and byte counts stay equal
 * throughout. Constructors forward to the base's construct, copy and move helpers. Searches and
 * comparisons go through the C string functions on data, conversions to numbers through strtol and
 * strtoul, and formatting through QDNarrowFormat. The secure flag carries over to substrings and
 * formatting, and hides the text in failure messages.
 */
#include "qdrt/strings/QDAsciiString.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/strings/QDAsciiText.h"
#include "qdrt/strings/QDCharsetConversion.h"
#include "qdrt/strings/QDNarrowFormat.h"
#include "qdrt/strings/QDString.h"

namespace {

// strtol also accepts 0, which picks the base from a prefix; this range leaves 0 out.
constexpr int32_t kMinRadix = 2;
constexpr int32_t kMaxRadix = 36;

// A search needs an argument and a start inside the text; what is wrong is logged.
bool searchable(const QDAsciiString& string, const void* argument, size_t start) {
    if (argument == nullptr) {
        QDLogger::log(3, nullptr, nullptr, "NULL pointer in %s", QD_LOCATION_TEXT);
        return false;
    }
    // start must lie before the used bytes, so any search of an empty string fails with a log,
    // even for an empty argument.
    if (start >= string.getNumBytesUsed()) {
        QDLogger::log(3, nullptr, nullptr, "Bounds check failed in %s", QD_LOCATION_TEXT);
        return false;
    }
    return true;
}

// The string's text as a failure message may show it: converted to UTF-8, or "(secure)".
QDString messageText(const QDAsciiString& string) {
    return string.isSecure() ? QDString("(secure)") : QDString(QDAsciiText(string.c_str()));
}

// Only the sign of the C comparison counts: -5 gives eLessThan and 0 gives eEqualTo.
QDResult orderOf(int order) {
    if (order < 0) {
        return QDStatus::eLessThan;
    }
    return order > 0 ? QDStatus::eGreaterThan : QDStatus::eEqualTo;
}

}  // namespace

QDAsciiString::QDAsciiString() {
    _constructorImpl();
}

QDAsciiString::QDAsciiString(const char* text, size_t count) {
    // count is passed as both the character and the byte count, since one character is one byte.
    constructFromText(text, count, count);
}

QDAsciiString::QDAsciiString(char c, int32_t count) {
    _constructorImpl(c, count);
}

QDAsciiString::QDAsciiString(wchar_t c, int32_t count) {
    // A wide character below 256 keeps its code as a byte; any other becomes '?', so 0x263A yields
    // "?".
    _constructorImpl(static_cast<uint32_t>(c) < 256 ? static_cast<char>(c) : '?', count);
}

QDAsciiString::QDAsciiString(int32_t value, uint32_t radix) {
    _constructorImpl(value, radix);
}

QDAsciiString::QDAsciiString(uint32_t value, uint32_t radix) {
    _constructorImpl(value, radix);
}

QDAsciiString::QDAsciiString(int64_t value, uint32_t radix) {
    _constructorImpl(value, radix);
}

QDAsciiString::QDAsciiString(uint64_t value, uint32_t radix) {
    _constructorImpl(value, radix);
}

QDAsciiString::QDAsciiString(int32_t precision, double value) {
    _constructorImpl(precision, value);
}

QDAsciiString::QDAsciiString(const std::string& text) {
    constructFromText(text.c_str(), text.size(), text.size());
}

QDAsciiString::QDAsciiString(const QDAsciiString& other) : QDNarrowStringTemplate() {
    copyFrom(other);
}

QDAsciiString::QDAsciiString(QDAsciiString&& other) noexcept {
    moveFrom(other);
}

size_t QDAsciiString::countChars(const char* /*bytes*/, size_t numBytes) const {
    return numBytes;
}

QDResult QDAsciiString::measure(const char* text, size_t numChars, size_t& numBytes,
                                bool addTerminator) const {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    if (numChars != npos && (numBytes == npos || numBytes > numChars)) {
        numBytes = numChars;
    }
    const size_t terminator = addTerminator ? 1 : 0;
    if (numBytes == npos) {
        numBytes = std::strlen(text) + terminator;
        return QDError::eNoError;
    }
    const size_t length = strnlen(text, numBytes);
    numBytes = length < numBytes ? length + terminator : length;
    return QDError::eNoError;
}

QDResult QDAsciiString::compareNoCase(const char* text, size_t count) const {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // With count npos the whole texts are compared; otherwise at most count bytes, ignoring case
    // either way.
    return orderOf(count == npos ? strcasecmp(data, text) : strncasecmp(data, text, count));
}

size_t QDAsciiString::find(const char* text, size_t start) const {
    if (!searchable(*this, text, start)) {
        return npos;
    }
    const char* found = std::strstr(data + start, text);
    // The index counts from the start of data, not from start.
    return found != nullptr ? static_cast<size_t>(found - data) : npos;
}

size_t QDAsciiString::find(const QDNarrowStringBase& text, size_t start) const {
    return find(text.c_str(), start);
}

size_t QDAsciiString::findFirstOf(const char* characters, size_t start) const {
    if (!searchable(*this, characters, start)) {
        return npos;
    }
    // When no character matches, strcspn stops at the terminator, giving _numBytesUsed, which
    // becomes npos.
    const size_t index = start + std::strcspn(data + start, characters);
    return index < _numBytesUsed ? index : npos;
}

size_t QDAsciiString::findFirstNotOf(const char* characters, size_t start) const {
    if (!searchable(*this, characters, start)) {
        return npos;
    }
    // Likewise, when every byte from start is in characters, strspn ends at the terminator and the
    // result is npos.
    const size_t index = start + std::strspn(data + start, characters);
    return index < _numBytesUsed ? index : npos;
}

QDAsciiString QDAsciiString::substr(size_t start, size_t count) const {
    QDAsciiString piece;
    // A start beyond the text returns a default piece without the secure flag; a start equal to
    // the length gives an empty piece that keeps it.
    if (start > _numBytesUsed) {
        return piece;
    }
    piece.secure = secure;
    const size_t rest = _numBytesUsed - start;
    // count is clipped to the bytes left, so npos takes the rest. A failed assignment is reported
    // at level 3, and the piece is returned anyway.
    qdReportResultIfError(3, piece._assign(data + start, npos, count < rest ? count : rest), QD_LOCATION);
    return piece;
}

QDAsciiString QDAsciiString::left(size_t count) const {
    // left(npos) gives an empty string, not the whole text.
    if (count == 0 || count == npos) {
        return QDAsciiString();
    }
    return substr(0, count);
}

QDAsciiString QDAsciiString::right(size_t count) const {
    if (count == 0 || count == npos) {
        return QDAsciiString();
    }
    // A count at or above the length gives the whole text; for example "hello" with right(2) takes
    // substr(3), which is "lo".
    return substr(count < _numBytesUsed ? _numBytesUsed - count : 0, npos);
}

QDResult QDAsciiString::remove(size_t start, size_t count) {
    if (start >= _numBytesUsed) {
        return QDResult(QDError::eBadIndex, "Bounds check failed in %s", QD_LOCATION_TEXT);
    }
    // Trace "hello" with remove(1, 2): memmove shifts 5 - 1 - 2 + 1 = 3 bytes "lo\0" down, giving
    // "hlo" with 3 bytes used.
    if (count >= _numBytesUsed - start) {
        data[start] = '\0';
        _numBytesUsed = start;
    } else {
        // The rest moves down with its terminator.
        std::memmove(data + start, data + start + count, _numBytesUsed - start - count + 1);
        _numBytesUsed -= count;
    }
    // numChars follows the byte count, since the two stay equal in this class.
    numChars = _numBytesUsed;
    return QDError::eNoError;
}

QDResult QDAsciiString::format(const char* format, ...) {
    if (format == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // Formatting may rewrite the buffer the format would be read from.
    if (isInsideBuffer(format)) {
        return QDError::eBadParameter;
    }
    va_list arguments;
    va_start(arguments, format);
    QDResult result = formatUnbounded(format, arguments);
    va_end(arguments);
    return result;
}

QDResult QDAsciiString::format(size_t maxLength, const char* format, ...) {
    if (format == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // Formatting may rewrite the buffer the format would be read from.
    if (isInsideBuffer(format)) {
        return QDError::eBadParameter;
    }
    va_list arguments;
    va_start(arguments, format);
    QDResult result = formatBounded(maxLength, format, arguments);
    va_end(arguments);
    return result;
}

// Only text with no number at its start gives eBadFormat. strtol skips leading white space and
// ignores what follows the digits, so "12ab" reads as 12.
QDResult QDAsciiString::toInt32(int32_t& out, int32_t radix) const {
    if (radix < kMinRadix || radix > kMaxRadix) {
        return QDResult(QDError::eBadParameter, "Radix %d in %s", radix, QD_LOCATION_TEXT);
    }
    char* end = nullptr;
    const long value = std::strtol(data, &end, radix);
    if (end == data) {
        // messageText keeps a secure string's content out of the failure message.
        return QDResult(QDError::eBadFormat, "String \"%s\" not a number in %s", messageText(*this).c_str(),
                        QD_LOCATION_TEXT);
    }
    out = static_cast<int32_t>(value);
    return QDError::eNoError;
}

QDResult QDAsciiString::toUInt32(uint32_t& out, int32_t radix) const {
    if (radix < kMinRadix || radix > kMaxRadix) {
        return QDResult(QDError::eBadParameter, "Radix %d in %s", radix, QD_LOCATION_TEXT);
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(data, &end, radix);
    if (end == data) {
        return QDResult(QDError::eBadFormat, "String \"%s\" not a number in %s", messageText(*this).c_str(),
                        QD_LOCATION_TEXT);
    }
    out = static_cast<uint32_t>(value);
    return QDError::eNoError;
}

QDResult QDAsciiString::toWide(wchar_t* out, size_t size, size_t* length) const {
    // With a buffer, the last character written is set to zero, and length receives the count
    // written.
    if (out != nullptr && size != 0 && size != npos) {
        const size_t written = qdAsciiToWide(out, data, size, true);
        out[written - 1] = 0;
        if (length != nullptr) {
            *length = written;
        }
        return QDError::eNoError;
    }
    // Without a usable buffer this is a size query: length gets the used bytes plus one for the
    // terminator, and eNoMemory tells the caller to allocate that much; with no length to fill, it
    // is eBadParameter instead.
    if (length == nullptr) {
        return QDError::eBadParameter;
    }
    *length = _numBytesUsed + 1;
    return QDError::eNoMemory;
}

QDResult QDAsciiString::formatUnbounded(const char* format, va_list arguments) {
    // A locked string refuses to be reformatted, and this is reported as eNoMemory.
    if (locked != 0) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QDNarrowFormat text(secure != 0);
    QD_RETURN_IF_ERROR(text.run(QDNarrowFormat::kUnboundedMaxLength, format, arguments));
    // The kept text is stored even when formatting was cut short; eTruncated then tells the
    // caller.
    QD_RETURN_IF_ERROR(_assign(text.text(), npos, text.keptLength()));
    if (text.truncated()) {
        return QDStatus::eTruncated;
    }
    return QDError::eNoError;
}

QDResult QDAsciiString::formatBounded(size_t maxLength, const char* format, va_list arguments) {
    if (maxLength == npos) {
        // npos means the current allocation minus its terminator.
        maxLength = numBytesAllocated - 1;
    }
    // A bound of 0, including npos on an allocation of one byte, leaves no room and fails before
    // anything is formatted.
    if (maxLength == 0) {
        return QDResult(QDError::eSomeError, "Not enough room in %s", QD_LOCATION_TEXT);
    }
    QDNarrowFormat text(secure != 0);
    QD_RETURN_IF_ERROR(text.run(maxLength, format, arguments));
    // When the bound differs from the current room, the allocation is set to maxLength + 1 before
    // the copy. Its failure is handed up with text appended.
    if (maxLength != numBytesAllocated - 1) {
        QDResult result = setNumBytesAllocated(maxLength + 1, '\0');
        if (result._isQDResultError()) {
            result.appendText("Unexpected error in QDAsciiString::format()");
            return result;
        }
    }
    // Zeroing the whole buffer first leaves a terminator after the copied bytes whenever they are
    // fewer than the allocation.
    std::memset(data, 0, numBytesAllocated);
    std::memcpy(data, text.text(), text.keptLength());
    // A NUL formatted into the text (a %c of 0) ends it.
    _numBytesUsed = std::strlen(data);
    numChars = _numBytesUsed;
    if (text.truncated()) {
        return QDStatus::eTruncated;
    }
    return QDError::eNoError;
}

size_t QDAsciiString::wideToNarrowSize(const wchar_t* text) {
    return qdWideLength(text, true);
}

void QDAsciiString::wideToNarrow(char* out, const wchar_t* text, size_t size) {
    qdWideToAscii(out, text, size, true);
}
