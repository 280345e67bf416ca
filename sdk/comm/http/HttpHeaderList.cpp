/*
 * Serializes a header list as a u32 count followed by each name and value as string records, and
 * reads the same layout back into a list.
 */
#include "comm/http/HttpHeaderList.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace comm::http {

QDResult writeHeaderList(QDMemWriter& writer, const HttpHeaderList& headers) {
    // A list this long cannot come from any record or wire, so its count never needs cutting.
    QD_REQUIRE(headers.size() <= std::numeric_limits<uint32_t>::max());
    // The requirement above makes this cast exact.
    QD_RETURN_IF_ERROR(writer.write(static_cast<uint32_t>(headers.size())));
    for (const sockets::jhttp::JHttpHeader& header : headers) {
        QD_RETURN_IF_ERROR(writer.writeString(header.name));
        QD_RETURN_IF_ERROR(writer.writeString(header.value));
    }
    return QDError::eNoError;
}

QDResult readHeaderList(QDMemReader& reader, HttpHeaderList& headers) {
    // Cleared first, so after a failure headers holds only the whole pairs read before it.
    headers.clear();
    uint32_t count = 0;
    QD_RETURN_IF_ERROR(reader.read(count));
    for (uint32_t i = 0; i < count; ++i) {
        sockets::jhttp::JHttpHeader header;
        QD_RETURN_IF_ERROR(reader.readString(header.name));
        QD_RETURN_IF_ERROR(reader.readString(header.value));
        headers.push_back(std::move(header));
    }
    return QDError::eNoError;
}

}  // namespace comm::http
