/*
 * Writes and reads the request record field by field (method, host, uri, headers), handing up the
 * first failing step, so the fields after it are neither written nor replaced.
 */
#include "comm/http/HttpRequest.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace comm::http {

QDResult HttpRequest::serialize(QDMemWriter& writer) const {
    QD_RETURN_IF_ERROR(writer.write(method));
    QD_RETURN_IF_ERROR(writer.writeString(host));
    QD_RETURN_IF_ERROR(writer.writeString(uri));
    QD_RETURN_IF_ERROR(writeHeaderList(writer, headers));
    return QDError::eNoError;
}

QDResult HttpRequest::parse(QDMemReader& reader) {
    QD_RETURN_IF_ERROR(reader.read(method));
    QD_RETURN_IF_ERROR(reader.readString(host));
    QD_RETURN_IF_ERROR(reader.readString(uri));
    QD_RETURN_IF_ERROR(readHeaderList(reader, headers));
    return QDError::eNoError;
}

}  // namespace comm::http
