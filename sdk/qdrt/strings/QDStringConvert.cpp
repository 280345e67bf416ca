// QDString conversions from and to wide text, one-byte text, caller buffers and standard strings.
#include "qdrt/strings/QDString.h"

#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDCharsetConversion.h"
#include "qdrt/strings/QDScratchArray.h"

namespace {

// Reinterprets the char text as the unsigned bytes the charset functions take; no byte changes.
const uint8_t* utf8(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

// The conversions write only into a buffer of known size; without one they measure.
bool hasOutput(const void* out, size_t size) {
    // A size of npos counts as no buffer, so the all-ones size asks for a measurement just as a
    // null pointer or a zero size does.
    return out != nullptr && size != 0 && size != QDString::npos;
}

// Without an output: the size needed goes to *needed and the answer is 2004; without that pointer
// either, 2005.
QDResult measured(size_t* needed, size_t size) {
    if (needed == nullptr) {
        return QDError::eBadParameter;
    }
    *needed = size;
    return QDError::eNoMemory;
}

}  // namespace

// Measures the UTF-8 size of the wide text, asks for a buffer of that size and encodes into it;
// the written count includes the terminating byte, which is why one less goes to
// releaseWritableBuffer as the new length.
QDResult QDString::assign(const wchar_t* text) {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    const size_t size = qdUtf8LengthOfWide(text, true);
    char* buffer = getWritableBuffer(size);
    // The buffer is used only when capacity_ reached the measured size; otherwise nothing is
    // encoded.
    if (capacity_ < size) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    const size_t written = qdWideToUtf8(reinterpret_cast<uint8_t*>(buffer), text, size, true);
    releaseWritableBuffer(written - 1);
    return QDError::eNoError;
}

// Widens the one-byte text into a scratch array that follows this string's secure mode, then
// reuses assign(const wchar_t*) for the UTF-8 encoding.
QDResult QDString::assignFromAscii(const char* text) {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    const size_t units = qdAsciiLength(text, true);
    QDScratchArray<wchar_t> wide(units, isSecure());
    if (!wide) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    qdAsciiToWide(wide.get(), text, units, true);
    return assign(wide.get());
}

// A secure string never gives out its content here; the fixed text is returned instead.
std::string QDString::toStdString() const {
    return isSecure() ? std::string("(secure)") : std::string(data_);
}

QDResult QDString::toWide(wchar_t* out, size_t size, size_t* length) const {
    if (!hasOutput(out, size)) {
        return measured(length, qdUtf8ToWide(nullptr, utf8(data_), npos, true));
    }
    const size_t units = qdUtf8ToWide(out, utf8(data_), size, true);
    // Forces a terminator into the last converted unit, so *length counts that terminator.
    out[units - 1] = 0;
    if (length != nullptr) {
        *length = units;
    }
    return QDError::eNoError;
}

QDResult QDString::toAscii(char* out, size_t size, size_t* length, bool terminate) const {
    // The wide length is measured without a terminator, so the measurement adds one only when
    // terminate is set, and the scratch array gets one extra unit for the terminated conversion.
    const size_t units = qdUtf8ToWide(nullptr, utf8(data_), npos, false);
    if (!hasOutput(out, size)) {
        return measured(length, units + (terminate ? 1 : 0));
    }
    QDScratchArray<wchar_t> wide(units + 1, isSecure());
    if (!wide) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    qdUtf8ToWide(wide.get(), utf8(data_), units + 1, true);
    const size_t written = qdWideToAscii(out, wide.get(), size, terminate);
    if (length != nullptr) {
        *length = written;
    }
    return QDError::eNoError;
}

QDResult QDString::copyTo(uint8_t* out, size_t size, size_t* copied, bool terminate) const {
    const size_t length = getLength();
    const size_t terminator = terminate ? 1 : 0;
    if (!hasOutput(out, size)) {
        return measured(copied, length + terminator);
    }
    // A text that does not fit is cut before the character that would reach the last byte.
    const size_t count = length + terminator <= size ? length : qdUtf8BytesForChars(utf8(data_), npos, size);
    std::memcpy(out, data_, count);
    if (terminate) {
        out[count] = 0;
    }
    if (copied != nullptr) {
        *copied = count + terminator;
    }
    return QDError::eNoError;
}
