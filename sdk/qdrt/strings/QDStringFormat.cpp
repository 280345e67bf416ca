// QDString printf-style formatting and the diagnostic printers.
#include "qdrt/strings/QDString.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDSecureWipe.h"
#include "qdrt/strings/QDScratchArray.h"

namespace {

// The largest buffer the unbounded forms format into (terminator included): texts are cut to one
// byte less.
constexpr size_t kMaxFormatSize = 0x7FFFFFFE;
// Most texts fit here, so they are formatted without taking memory.
constexpr size_t kStackFormatSize = 256;

}  // namespace

QDResult QDString::format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    QDResult result = vformat(format, arguments);
    va_end(arguments);
    return result;
}

QDResult QDString::vformat(const char* format, va_list arguments) {
    if (format == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    if (overlaps(format, 0)) {
        return QDError::eBadParameter;
    }
    return formatCapped(kMaxFormatSize - 1, format, arguments);
}

QDResult QDString::format(size_t maxLength, const char* format, ...) {
    if (format == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // Formatting writes the buffer the format would be read from.
    if (overlaps(format, 0)) {
        return QDError::eBadParameter;
    }
    if (maxLength == npos) {
        setEmpty();
        return QDError::eBadParameter;
    }
    va_list arguments;
    va_start(arguments, format);
    QDResult result = formatCapped(maxLength, format, arguments);
    va_end(arguments);
    return result;
}

// The text is formatted into scratch memory and then assigned, never directly into this string's
// buffer, so arguments that point into this string's own text are read intact.
QDResult QDString::formatCapped(size_t maxLength, const char* format, va_list arguments) {
    char stackText[kStackFormatSize];
    va_list pass;
    va_copy(pass, arguments);
    const int measured = std::vsnprintf(stackText, sizeof stackText, format, pass);
    va_end(pass);
    if (measured < 0) {
        // An encoding error or an overlong text: growing the buffer would not help.
        return QD_ERROR_RETURNED(qdResultFromErrno("vsnprintf", errno));
    }
    const size_t fullLength = static_cast<size_t>(measured);
    const size_t keptLength = std::min(fullLength, maxLength);
    QDResult result;
    if (fullLength < sizeof stackText) {
        result = _insert(stackText, npos, keptLength);
        if (isSecure()) {
            qdSecureWipe(stackText, sizeof stackText);
        }
    } else {
        // The first part of a secure text that did not fit is here too.
        if (isSecure()) {
            qdSecureWipe(stackText, sizeof stackText);
        }
        QDScratchArray<char> text(keptLength + 1, isSecure());
        if (!text) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        va_copy(pass, arguments);
        std::vsnprintf(text.get(), keptLength + 1, format, pass);
        va_end(pass);
        result = _insert(text.get(), npos, keptLength);
    }
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return fullLength > maxLength ? QDResultCode{QDStatus::eTruncated} : QDResultCode{QDError::eNoError};
}

QDResult QDString::print() const {
    if (getLength() != 0) {
        std::printf("%s", isSecure() ? "(secure)" : data_);
    }
    return QDError::eNoError;
}

QDResult QDString::dump() const {
    if (getLength() != 0) {
        std::fputs(isSecure() ? "(secure)" : data_, stderr);
    }
    return QDError::eNoError;
}
