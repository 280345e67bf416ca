#include "endpoint/http/HttpBodyReader.h"

#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::http {

using sdk::api::types::mapToResultCode;

HttpBodyReader::HttpBodyReader(vantor::http::IHttpContentStream* stream) : stream_(stream) {}

QDResult HttpBodyReader::getTotalSize(uint64_t& size) {
    if (!stream_->hasFixedSize()) {
        size = 0;
        return QDError::eNotFound;
    }
    size = stream_->totalSize();
    return QDError::eNoError;
}

QDResult HttpBodyReader::getBodyChunk(uint32_t maxBytes, QDMemBlock& chunk) {
    QD_RETURN_IF_ERROR(chunk.setSize(maxBytes));
    size_t filled = 0;
    const QDResultCode answer = mapToResultCode(stream_->getDataChunk(maxBytes, chunk.getData(), filled));
    QDResult result = QDError::eNoError;
    if (answer > QDError::eNoError) {
        result = QD_ERROR_OCCURRED(answer);
    } else if (filled > maxBytes) {
        result = QDResult(QDError::eTooMany, "Content stream filled %zu bytes of %u at %s", filled,
                          static_cast<unsigned>(maxBytes), QD_LOCATION_TEXT);
        filled = 0;
    } else if (filled == 0) {
        result = QDError::eEnd;
    }
    QD_RETURN_IF_ERROR(chunk.setSize(filled));
    result.logInfo("%s, filled: %zu",
                   "virtual QDResult endpoint::http::HttpBodyReader::getBodyChunk(uint32, QDMemBlock &)",
                   filled);
    return result;
}

QDResult HttpBodyReader::rewind() {
    const QDResultCode answer = mapToResultCode(stream_->rewind());
    if (answer > QDError::eNoError) {
        return QD_ERROR_RETURNED(answer);
    }
    return QDError::eNoError;
}

}  // namespace endpoint::http
