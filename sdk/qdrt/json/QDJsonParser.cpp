/*
 * Parses JSON text into a fresh model value and swaps it into the QDJsonValue's handle only when
 * parsing succeeds. Each overload reduces its string type to a byte pointer and a length and
 * passes them to the first overload.
 */
#include "qdrt/json/QDJsonParser.h"

#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/JsonReader.h"
#include "qdrt/json/JsonValue.h"

QDResult QDJsonParser::parse(const char* text, size_t length, QDJsonValue& value) {
    QD_CHECK_PARAMETER(text != __null);
    // The parse goes into a new value, so a failure leaves value's old handle and content in
    // place.
    auto parsed = std::make_shared<foundation::json::JsonValue>();
    if (!foundation::json::parse(text, length, *parsed)) {
        return QDResult(QDError::eBadFormat, "Failed to parse the JSON value", QD_LOCATION);
    }
    value._impl.swap(parsed);
    return QDError::eNoError;
}

QDResult QDJsonParser::parse(const char* text, QDJsonValue& value) {
    QD_CHECK_PARAMETER(text != __null);
    QD_RETURN_IF_ERROR(parse(text, std::strlen(text), value));
    return QDError::eNoError;
}

QDResult QDJsonParser::parse(const QDUTF8String& text, QDJsonValue& value) {
    // getNumBytesUsed supplies the length, so the parse covers the string's used bytes rather than
    // stopping at a NUL.
    QD_RETURN_IF_ERROR(parse(text.c_str(), text.getNumBytesUsed(), value));
    return QDError::eNoError;
}

QDResult QDJsonParser::parse(const QDAsciiString& text, QDJsonValue& value) {
    QD_RETURN_IF_ERROR(parse(text.c_str(), text.getNumBytesUsed(), value));
    return QDError::eNoError;
}

// A QDString holds UTF-8 already, so its bytes are read as they are.
QDResult QDJsonParser::parse(const QDString& text, QDJsonValue& value) {
    QD_RETURN_IF_ERROR(parse(text.c_str(), text.getNumBytes(), value));
    return QDError::eNoError;
}
