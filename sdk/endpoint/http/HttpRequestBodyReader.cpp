/*
 * Adapts a session-layer body reader to the public reader. Both size queries call getTotalSize and
 * read only its result, and chunk reads copy at most the caller's maximum into the caller's
 * buffer. rewind is passed through to the inner reader, which other readers of the same body
 * share.
 */
#include "endpoint/http/HttpRequestBodyReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/memory/QDMemBlock.h"

namespace endpoint::http {

using sdk::api::types::mapToRCode;

HttpRequestBodyReader::HttpRequestBodyReader(comm::http::IHttpBodyReaderPtr reader)
    : reader_(std::move(reader)) {}

bool HttpRequestBodyReader::hasFixedSize() {
    uint64_t size = 0;
    // True only when the inner reader can report a total size.
    return reader_->getTotalSize(size).getCode() == QDError::eNoError;
}

uint64_t HttpRequestBodyReader::totalSize() {
    uint64_t size = 0;
    // 0 both for an empty body and for an unknown size, and only hasFixedSize tells the two apart.
    return reader_->getTotalSize(size).getCode() == QDError::eNoError ? size : 0;
}

vantor::RCode HttpRequestBodyReader::getBodyDataChunk(size_t maxSize, void* buffer, size_t& read) {
    if (buffer == nullptr && maxSize > 0) {
        return mapToRCode(QDError::eBadParameter);
    }
    // A size_t above 4294967295 is clamped to that value rather than wrapped, so a huge buffer
    // never becomes a small request.
    const auto maximum =
        static_cast<uint32_t>(std::min<size_t>(maxSize, std::numeric_limits<uint32_t>::max()));
    QDMemBlock chunk;
    if (const vantor::RCode code = mapToRCode(reader_->getBodyChunk(maximum, chunk).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    // Clamped again, so a chunk longer than requested can never overrun buffer.
    const size_t size = std::min<size_t>(chunk.getSize(), maximum);
    if (size > 0) {
        std::memcpy(buffer, chunk.getData(), size);
    }
    read = size;
    return vantor::kRCodeSuccess;
}

vantor::RCode HttpRequestBodyReader::rewind() {
    return mapToRCode(reader_->rewind().getCode());
}

}  // namespace endpoint::http
