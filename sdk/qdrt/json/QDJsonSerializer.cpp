/*
 * Formats a QDJsonValue's model value into a local std::string, compact or indented, then converts
 * that text into the caller's string type. Each of the four overloads checks that the value has a
 * handle before formatting, and turns a false answer from the formatter into an eNoMemory result.
 */
#include "qdrt/json/QDJsonSerializer.h"

#include <cstdint>
#include <string>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/JsonFormatter.h"
#include "qdrt/json/JsonValue.h"

namespace {

// The formatter cannot fail (memory exhaustion propagates as the allocation exception); a false
// answer is still turned into this result rather than trusted away.
QDResult serializeFailure(const char* file, uint32_t line, const char* function) {
    // The callers pass QD_LOCATION, so the result carries the location of the overload that
    // failed.
    return QDResult(QDError::eNoMemory, "Failed to serialize JSON value", file, line, function);
}

}  // namespace

QDResult QDJsonSerializer::serialize(const QDJsonValue& value, QDUTF8String& out) {
    QD_CHECK_STATE(value._impl.get() != __null);
    // The text is local, so out changes only after formatting has succeeded. A failed conversion
    // into out is handed back as it is.
    std::string text;
    if (!foundation::json::writeCompact(*value._impl, text)) {
        return serializeFailure(QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(out._assign(text.c_str(), SIZE_MAX, text.size()));
    return QDError::eNoError;
}

QDResult QDJsonSerializer::serialize(const QDJsonValue& value, QDString& out) {
    QD_CHECK_STATE(value._impl.get() != __null);
    std::string text;
    if (!foundation::json::writeCompact(*value._impl, text)) {
        return serializeFailure(QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(out.assign(text.c_str(), text.size()));
    return QDError::eNoError;
}

QDResult QDJsonSerializer::serialize(const QDJsonValue& value, bool useSpaces, uint32_t indentWidth,
                                     QDUTF8String& out) {
    QD_CHECK_STATE(value._impl.get() != __null);
    std::string text;
    if (!foundation::json::writeFormatted(*value._impl, useSpaces, indentWidth, text)) {
        return serializeFailure(QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(out._assign(text.c_str(), SIZE_MAX, text.size()));
    return QDError::eNoError;
}

QDResult QDJsonSerializer::serialize(const QDJsonValue& value, bool useSpaces, uint32_t indentWidth,
                                     QDString& out) {
    QD_CHECK_STATE(value._impl.get() != __null);
    std::string text;
    if (!foundation::json::writeFormatted(*value._impl, useSpaces, indentWidth, text)) {
        return serializeFailure(QD_LOCATION);
    }
    QD_RETURN_IF_ERROR(out.assign(text.c_str(), text.size()));
    return QDError::eNoError;
}
