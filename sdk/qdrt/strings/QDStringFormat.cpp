// QDString printf-style formatting and the diagnostic printers.
#include "qdrt/strings/QDString.h"

#include <cstdio>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDNarrowFormat.h"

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
    return formatCapped(QDNarrowFormat::kUnboundedMaxLength, format, arguments);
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
    // No room for any text: nothing is formatted.
    if (maxLength == 0) {
        setEmpty();
        return QDStatus::eTruncated;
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
    QDNarrowFormat text(isSecure());
    QD_RETURN_IF_ERROR(text.run(maxLength, format, arguments));
    QD_RETURN_IF_ERROR(_insert(text.text(), npos, text.keptLength()));
    return text.truncated() ? QDResultCode{QDStatus::eTruncated} : QDResultCode{QDError::eNoError};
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
