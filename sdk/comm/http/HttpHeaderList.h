// The header list of the HTTP session layer's request and response values: the engine's own list
// type, so copies between the layers are plain assignments that keep the order, and its part of
// the values' big-endian records. Lookups by name go through the engine's header interpreter,
// which compares names without case.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpHeaderList.h"

class QDMemReader;
class QDMemWriter;

namespace comm::http {

using HttpHeaderList = sockets::jhttp::JHttpHeaderList;

// Writes the u32 entry count, then each entry's name and value as string records, in list order:
// 2000, or the first failing write handed up; what was written stays.
QDResult writeHeaderList(QDMemWriter& writer, const HttpHeaderList& headers);
// Empties headers, reads the u32 count, then appends each pair once both its strings are read:
// 2000, or 2014 handed up for a record cut short (a reader without a block is empty), with the
// whole pairs read so far kept. The count reserves nothing, so a huge count fails at the end of
// the data.
QDResult readHeaderList(QDMemReader& reader, HttpHeaderList& headers);

}  // namespace comm::http
