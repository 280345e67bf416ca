/*
 * Adapts a caller's IHttpBodyReader to the IAsyncBufferReader interface. read copies one chunk of
 * at most the buffer's capacity into the buffer, while getSize and rewind pass straight through to
 * the caller's reader. close drops that reader, after which every call except close answers
 * eUnexpected.
 */
#include "comm/http/HttpBodyReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

HttpBodyReader::HttpBodyReader(IHttpBodyReaderPtr reader) : reader_(std::move(reader)) {}

QDResult HttpBodyReader::getSize(uint64_t* size) {
    QD_CHECK_PARAMETER(size != nullptr);
    if (reader_ == nullptr) {
        // reader_ is only empty after close.
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    QD_RETURN_IF_ERROR(reader_->getTotalSize(*size));
    return QDError::eNoError;
}

QDResult HttpBodyReader::read(const sockets::jscheduler::JAsyncBufferPtr& buffer) {
    QD_CHECK_PARAMETER(buffer != nullptr);
    if (reader_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    // Emptying first means that every failure below leaves no stale bytes from an earlier use of
    // the buffer.
    buffer->setDataLength(0);
    const uint64_t capacity = buffer->getCapacity();
    // Capacities beyond 2^32 - 1 are clamped to 4294967295. The tests show that the capacity
    // excludes prefix room: 64 bytes with 16 reserved asks for 48.
    const uint32_t maxBytes =
        static_cast<uint32_t>(std::min<uint64_t>(capacity, std::numeric_limits<uint32_t>::max()));
    QDMemBlock chunk;
    const QDResult result = reader_->getBodyChunk(maxBytes, chunk);
    // The end of the body is returned as is, with the buffer left empty.
    if (result.getCode() == QDError::eEnd) {
        return result;
    }
    QD_RETURN_IF_ERROR(result);
    // Guards against a reader that returns more than it was asked for. Nothing is copied, and the
    // buffer stays empty.
    if (chunk.getSize() > capacity) {
        return QD_ERROR_OCCURRED(QDError::eTooMany);
    }
    // A secret body stays secret in the retriever's pool, which wipes a secure buffer.
    buffer->setSecure(buffer->isSecure() || chunk.isSecure());
    // getData points past any reserved prefix, where the payload belongs.
    std::memcpy(buffer->getData(), chunk.getData(), chunk.getSize());
    buffer->setDataLength(chunk.getSize());
    return QDError::eNoError;
}

QDResult HttpBodyReader::rewind() {
    if (reader_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    QD_RETURN_IF_ERROR(reader_->rewind());
    return QDError::eNoError;
}

QDResult HttpBodyReader::close() {
    reader_.reset();
    return QDError::eNoError;
}

}  // namespace comm::http
