// QDJsonParser: reads JSON text into a QDJsonValue through the document model's reader. A class of
// static operations without state, safe on any thread for different targets.
#pragma once

#include <cstddef>

#include "qdrt/core/QDResult.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/strings/QDAsciiString.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/strings/QDUTF8String.h"

class QDJsonParser {
public:
    // Reads exactly length bytes: one JSON value, an optional byte-order mark in front and nothing
    // but white space around it. On success the value read replaces whatever value held (its handle
    // is swapped in); otherwise 2017 (eBadFormat) "Failed to parse the JSON value" and value is
    // unchanged. A null text is 2005 "text != __null".
    static QDResult parse(const char* text, size_t length, QDJsonValue& value);
    // The bytes up to the first NUL.
    static QDResult parse(const char* text, QDJsonValue& value);
    // The string's bytes.
    static QDResult parse(const QDUTF8String& text, QDJsonValue& value);
    static QDResult parse(const QDAsciiString& text, QDJsonValue& value);
    static QDResult parse(const QDString& text, QDJsonValue& value);
};
