/*
 * Adapts a shared asynchronous source reader to the IHttpBodyReader interface. getBodyChunk reads
 * one buffer from the source and copies at most maxBytes of it into the caller's chunk. Whatever
 * is not taken goes back to the source with unreadBuffer, so the next read starts there; a buffer
 * copied whole goes back with releaseBuffer. Size and rewind are passed straight to the source.
 */
#include "comm/http/HttpSourceReader.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JAsyncBuffer.h"

namespace comm::http {

HttpSourceReader::HttpSourceReader(sockets::jscheduler::IAsyncSourceReaderPtr source)
    : source_(std::move(source)) {}

QDResult HttpSourceReader::create(const sockets::jscheduler::IAsyncSourceReaderPtr& source,
                                  IHttpBodyReaderPtr& reader) {
    try {
        reader = std::make_shared<HttpSourceReader>(source);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

QDResult HttpSourceReader::getTotalSize(uint64_t& size) {
    size = 0;
    if (source_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    uint64_t total = 0;
    QD_RETURN_IF_ERROR(source_->getTotalSize(&total));
    size = total;
    return QDError::eNoError;
}

QDResult HttpSourceReader::getBodyChunk(uint32_t maxBytes, QDMemBlock& chunk) {
    if (source_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    QD_CHECK_PARAMETER(maxBytes != 0);
    sockets::jscheduler::JAsyncBufferPtr piece;
    const QDResult read = source_->read(piece);
    // eEnd is returned unchanged before piece is used.
    if (read.getCode() == QDError::eEnd) {
        return read;
    }
    QD_RETURN_IF_ERROR(read);
    const uint64_t length = piece->getDataLength();
    // For example, a 4096-byte piece with maxBytes 1000 yields 1000 bytes now, and the other 3096
    // are put back for the next call.
    const uint64_t taken = std::min<uint64_t>(length, maxBytes);
    // Secure before the copy, so that the chunk's old and new bytes are wiped however it ends.
    chunk.setSecure(chunk.isSecure() || piece->isSecure());
    QDResult result = chunk.assign(piece->getData(), static_cast<size_t>(taken));
    // consume drops the bytes already copied from the front of the piece, so the part put back
    // starts at byte taken. It runs only when the copy worked and something is left over.
    if (!result._isQDResultError() && taken < length) {
        result = piece->consume(taken);
    }
    if (result._isQDResultError() || taken < length) {
        // Delivered again first: what the caller did not get stays in the stream, in order.
        source_->unreadBuffer(piece);
    } else {
        source_->releaseBuffer(piece);
    }
    QD_RETURN_IF_ERROR(result);
    return QDError::eNoError;
}

QDResult HttpSourceReader::rewind() {
    if (source_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    QD_RETURN_IF_ERROR(source_->rewind());
    return QDError::eNoError;
}

}  // namespace comm::http
