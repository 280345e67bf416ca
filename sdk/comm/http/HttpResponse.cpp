/*
 * Writes and reads the response record in the order status text, status code, headers, handing up
 * the first failing step, so the fields after it are neither written nor replaced.
 */
#include "comm/http/HttpResponse.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace comm::http {

QDResult HttpResponse::serialize(QDMemWriter& writer) const {
    QD_RETURN_IF_ERROR(writer.writeString(statusText));
    QD_RETURN_IF_ERROR(writer.write(statusCode));
    QD_RETURN_IF_ERROR(writeHeaderList(writer, headers));
    return QDError::eNoError;
}

QDResult HttpResponse::parse(QDMemReader& reader) {
    QD_RETURN_IF_ERROR(reader.readString(statusText));
    QD_RETURN_IF_ERROR(reader.read(statusCode));
    QD_RETURN_IF_ERROR(readHeaderList(reader, headers));
    return QDError::eNoError;
}

}  // namespace comm::http
