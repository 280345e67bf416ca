// A response of every HTTP layer above the engine: reason phrase, status and headers, and its
// big-endian record. Every status, 4xx and 5xx included, is a successful exchange here; the layers
// above act on it. A plain value owned by whoever holds it; copies are deep. One thread at a time.
//
// The record, integers big-endian, strings as string records (u32 count = byte length + 1, the
// UTF-8 bytes, a zero byte): statusText, the status (u32), then the header list (u32 count, each
// entry's name and value). No version or length around it.
#pragma once

#include <cstdint>

#include "comm/http/HttpHeaderList.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDMemReader;
class QDMemWriter;

namespace comm::http {

class HttpResponse {
public:
    // Empty status text, status 0, no headers.
    HttpResponse() = default;

    // Appends the record at the writer's position: 2000, or the first failing write handed up (2007
    // without a block, 2014 past the writer's limit); what was written stays.
    QDResult serialize(QDMemWriter& writer) const;
    // Reads the record at the reader's position, each field stored once read and the header list
    // emptied before its count: 2000, or 2014 handed up for a record cut short (a reader without a
    // block is empty), with the fields read so far replaced and the whole header pairs read kept.
    // Callers discard a value whose parse failed.
    QDResult parse(QDMemReader& reader);

    // The reason phrase of the status line, such as "OK".
    QDString statusText;
    // The numeric HTTP status; 0 until a response was read.
    int32_t statusCode = 0;
    // In arrival order; names may repeat.
    HttpHeaderList headers;
};

}  // namespace comm::http
