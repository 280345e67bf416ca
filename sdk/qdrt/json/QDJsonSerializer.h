// QDJsonSerializer: writes a QDJsonValue as JSON text through the document model's formatter,
// compact or indented. A class of static operations without state, safe on any thread for
// different values.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/strings/QDUTF8String.h"

class QDJsonSerializer {
public:
    // Compact text: no line breaks or indentation, ":" between key and value. An empty value is
    // 2035 (eBadState) "value._impl.get() != __null"; a formatter failure is 2004 (eNoMemory)
    // "Failed to serialize JSON value"; a failed conversion into out is returned. out is replaced by
    // the whole text on success only.
    static QDResult serialize(const QDJsonValue& value, QDUTF8String& out);
    static QDResult serialize(const QDJsonValue& value, QDString& out);
    // Indented text: lines broken by "\n", " : " between key and value, and per nesting level
    // indentWidth spaces with useSpaces, else one tab. Failures as for the compact form.
    static QDResult serialize(const QDJsonValue& value, bool useSpaces, uint32_t indentWidth,
                              QDUTF8String& out);
    static QDResult serialize(const QDJsonValue& value, bool useSpaces, uint32_t indentWidth, QDString& out);
};
