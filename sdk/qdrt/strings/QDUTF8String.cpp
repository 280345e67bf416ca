/*
 * Implements QDUTF8String's constructors and the UTF-8 hooks its base template calls. Most
 * constructors forward to the template's _constructorImpl, constructFromText, copyFrom or
 * moveFrom; the wide one copies the text into a terminated scratch array first. The hooks count
 * characters, measure the bytes a number of characters takes, find the size of whole characters
 * when a buffer shrinks, and convert wide text to UTF-8. The decoding itself comes from the
 * QDCharsetConversion routines, and this code adapts their limits and terminators. toWide either
 * converts into the caller's array or reports how many units are needed.
 */
#include "qdrt/strings/QDUTF8String.h"

#include <cwchar>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/strings/QDCharsetConversion.h"
#include "qdrt/strings/QDScratchArray.h"

namespace {

// The conversion routines take unsigned bytes, so char text is reinterpreted rather than copied.
const uint8_t* bytesOf(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

}  // namespace

QDUTF8String::QDUTF8String() {
    _constructorImpl();
}

QDUTF8String::QDUTF8String(const char* text, int32_t numChars, int32_t numBytes) {
    _constructorImpl(text, numChars, numBytes);
}

QDUTF8String::QDUTF8String(const char* text, size_t count) {
    // The one count serves as both the character limit and the byte limit.
    constructFromText(text, count, count);
}

QDUTF8String::QDUTF8String(const wchar_t* text, size_t count) {
    _constructorImpl();
    // npos or a null text goes straight to assign, which reads up to the terminator or reports the
    // null; any failure is logged at level 3, since a constructor has no result.
    if (count == npos || text == nullptr) {
        qdReportResultIfError(3, assign(text), QD_LOCATION);
        return;
    }
    size_t units = 0;
    // Only the units before the first 0 within count are kept, because assign reads until a
    // terminator.
    while (units < count && text[units] != 0) {
        ++units;
    }
    QDScratchArray<wchar_t> copy(units != 0 ? units + 1 : 0, false);
    // Without the scratch array the string stays as _constructorImpl left it, empty.
    if (!copy) {
        return;
    }
    std::wmemcpy(copy.get(), text, units);
    copy.get()[units] = 0;
    qdReportResultIfError(3, assign(copy.get()), QD_LOCATION);
}

QDUTF8String::QDUTF8String(char c, int32_t count) {
    _constructorImpl(c, count);
}

QDUTF8String::QDUTF8String(int32_t value, uint32_t radix) {
    _constructorImpl(value, radix);
}

QDUTF8String::QDUTF8String(uint32_t value, uint32_t radix) {
    _constructorImpl(value, radix);
}

QDUTF8String::QDUTF8String(int64_t value, uint32_t radix) {
    _constructorImpl(value, radix);
}

QDUTF8String::QDUTF8String(uint64_t value, uint32_t radix) {
    _constructorImpl(value, radix);
}

QDUTF8String::QDUTF8String(int32_t precision, double value) {
    _constructorImpl(precision, value);
}

QDUTF8String::QDUTF8String(const std::string& text) {
    // Up to the terminator behind its bytes, which ends a sequence cut short there.
    constructFromText(text.c_str(), text.size(), npos);
}

// The base is constructed explicitly, then copyFrom takes the other's text and secure flag.
QDUTF8String::QDUTF8String(const QDUTF8String& other) : QDNarrowStringTemplate() {
    copyFrom(other);
}

QDUTF8String::QDUTF8String(QDUTF8String&& other) noexcept {
    moveFrom(other);
}

size_t QDUTF8String::countChars(const char* bytes, size_t numBytes) const {
    return qdUtf8CountChars(bytesOf(bytes), numBytes, false);
}

QDResult QDUTF8String::measure(const char* text, size_t numChars, size_t& numBytes,
                               bool addTerminator) const {
    // Without text there is nothing to measure, so the call fails before numBytes is touched.
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // The routines keep the last byte of their limit for a terminator.
    const size_t limit = numBytes == npos ? npos : numBytes + 1;
    // The measured byte count replaces numBytes, so the caller's limit goes in and the result
    // comes out in the same variable.
    numBytes = addTerminator ? qdUtf8BytesForCharsWithTerminator(bytesOf(text), numChars, limit)
                             : qdUtf8BytesForChars(bytesOf(text), numChars, limit);
    return QDError::eNoError;
}

QDResult QDUTF8String::toWide(wchar_t* out, size_t size, size_t* length) const {
    if (out != nullptr && size != 0 && size != npos) {
        const size_t written = qdUtf8ToWide(out, bytesOf(data), size, true);
        // The last unit written is forced to 0, so the output always ends in a terminator, and
        // written is the count reported in *length.
        out[written - 1] = 0;
        if (length != nullptr) {
            *length = written;
        }
        return QDError::eNoError;
    }
    // The size query needs somewhere to put its answer; without length it is a bad parameter.
    if (length == nullptr) {
        return QDError::eBadParameter;
    }
    *length = qdUtf8CountChars(bytesOf(data), _numBytesUsed, true);
    return QDError::eNoMemory;
}

size_t QDUTF8String::wholeCharacterSize(size_t size) const {
    // Byte size - 1 is where the shrunken text's terminator goes. A NUL already there means the
    // text ended early; this is logged and size is returned unchanged.
    if (data[size - 1] == '\0') {
        QDLogger::log(3, nullptr, nullptr,
                      "QDUTF8String::setNumBytesAllocated - internal consistency BAD - found NULL prior to "
                      "_numBytesUsed");
        return size;
    }
    // Keeps the whole character that holds the last byte that fits.
    return qdUtf8NextBoundary(bytesOf(data), size - 2, _numBytesUsed + 1) + 1;
}

// Gives the template the size of the UTF-8 buffer to reserve before wideToNarrow fills it.
size_t QDUTF8String::wideToNarrowSize(const wchar_t* text) {
    return qdUtf8LengthOfWide(text, true);
}

// Writes at most size bytes of UTF-8 into out; size is expected to come from wideToNarrowSize.
void QDUTF8String::wideToNarrow(char* out, const wchar_t* text, size_t size) {
    qdWideToUtf8(reinterpret_cast<uint8_t*>(out), text, size, true);
}
