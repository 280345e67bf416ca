// A request of every HTTP layer above the engine: method code, host, request target and headers,
// and its big-endian record. A plain value owned by whoever holds it; copies are deep. One thread
// at a time.
//
// The record, integers big-endian, strings as string records (u32 count = byte length + 1, the
// UTF-8 bytes, a zero byte): the method (u32), host, uri, then the header list (u32 count, each
// entry's name and value). No version or length around it.
#pragma once

#include <cstdint>

#include "comm/http/HttpHeaderList.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDMemReader;
class QDMemWriter;

namespace comm::http {

class HttpRequest {
public:
    // GET, empty host and uri, no headers.
    HttpRequest() = default;

    // Appends the record at the writer's position: 2000, or the first failing write handed up (2007
    // without a block, 2014 past the writer's limit); what was written stays.
    QDResult serialize(QDMemWriter& writer) const;
    // Reads the record at the reader's position, each field stored once read and the header list
    // emptied before its count: 2000, or 2014 handed up for a record cut short (a reader without a
    // block is empty), with the fields read so far replaced and the whole header pairs read kept.
    // Callers discard a value whose parse failed.
    QDResult parse(QDMemReader& reader);

    // 0 GET, 1 POST, 2 PUT, 3 DELETE, 4 HEAD, 5 PATCH, 6 OPTIONS (the public request's numbers);
    // the value takes any code, the layers that send it check it.
    int32_t method = 0;
    // The address's host, then ":" and the port when it is not the scheme's default.
    QDString host;
    // The request target: "/", the path and query, then "#" and the fragment when there is one.
    QDString uri;
    // In sending order; names may repeat.
    HttpHeaderList headers;
};

}  // namespace comm::http
