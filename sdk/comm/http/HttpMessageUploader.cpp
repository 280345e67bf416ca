/*
 * Keeps the body's source and builds each body reader over that same shared source.
 */
#include "comm/http/HttpMessageUploader.h"

#include "comm/http/HttpSourceReader.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

void HttpMessageUploader::setSourceReader(const sockets::jscheduler::IAsyncSourceReaderPtr& source) {
    source_ = source;
}

QDResult HttpMessageUploader::createBodyReader(IHttpBodyReaderPtr& reader) {
    // A failure from HttpSourceReader::create is handed up unchanged.
    QD_RETURN_IF_ERROR(HttpSourceReader::create(source_, reader));
    return QDError::eNoError;
}

sockets::jscheduler::IAsyncSourceReaderPtr HttpMessageUploader::getSourceReader() {
    return source_;
}

}  // namespace comm::http
