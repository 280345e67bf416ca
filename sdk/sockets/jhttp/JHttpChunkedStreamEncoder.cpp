/*
 * Wraps an async source reader so its buffers leave in the chunked coding. Each source buffer gets
 * its size line written into prefix room reserved at initialize; once a chunk is open, the line is
 * preceded by the CR LF closing that chunk. The source's end is answered once with a preallocated
 * buffer holding the last chunk and the empty trailer part. chunkOpen_ and finished_ carry the
 * framing across reads, and start and rewind reset them. Buffers handed back through unreadBuffer
 * are returned first, unchanged, because they already carry their size line. initialize must come
 * first; the other methods check or skip on an unset source_.
 */
#include "sockets/jhttp/JHttpChunkedStreamEncoder.h"

#include <cstring>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JHttpChunkSizeLine.h"

namespace sockets::jhttp {

namespace {

// The CR LF closing the chunk before, then the last chunk and the empty trailer part; a body
// without data skips the CR LF.
constexpr char kLastChunk[] = "\r\n0\r\n\r\n";
// That is 7 bytes, or 5 ("0\r\n\r\n") without the leading CR LF.
constexpr size_t kLastChunkLength = sizeof kLastChunk - 1;

}  // namespace

// The 20 bytes of prefix room hold the longest line, 2 + 16 + 2 bytes; format's terminator is not
// copied into the buffer.
static_assert(JHttpChunkedStreamEncoder::kPrefixRoom + 1 == JHttpChunkSizeLine::kMaxFormattedSize,
              "the prefix room holds the longest size line");

QDResult JHttpChunkedStreamEncoder::initialize(const jscheduler::IAsyncSourceReaderPtr& source) {
    QD_CHECK_PARAMETER(source != nullptr);
    source_ = source;
    QD_RETURN_IF_ERROR(source_->reservePrefix(kPrefixRoom));
    // The end buffer is allocated once here, so reaching the end allocates nothing.
    endBuffer_.reset(new (std::nothrow) jscheduler::JAsyncBuffer());
    if (endBuffer_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(endBuffer_->allocate(kLastChunkLength));
    return QDError::eNoError;
}

// No total size is offered, since the size lines add bytes only known per buffer.
QDResult JHttpChunkedStreamEncoder::getTotalSize(uint64_t* size) {
    QD_CHECK_PARAMETER(size != nullptr);
    *size = 0;
    return QDError::eNotFound;
}

QDResult JHttpChunkedStreamEncoder::reservePrefix(uint64_t n) {
    QD_CHECK_STATE(source_ != nullptr);
    QD_RETURN_IF_ERROR(source_->reservePrefix(n));
    return QDError::eNoError;
}

QDResult JHttpChunkedStreamEncoder::start(
    jscheduler::IScheduler* scheduler,
    const std::weak_ptr<jscheduler::IAsyncSourceReaderListener>& listener) {
    QD_CHECK_STATE(source_ != nullptr);
    // Resets the framing first, so a reused encoder starts without a closing CR LF.
    restart();
    QD_RETURN_IF_ERROR(source_->start(scheduler, listener));
    return QDError::eNoError;
}

void JHttpChunkedStreamEncoder::stop() {
    if (source_ == nullptr) {
        return;
    }
    dropGivenBack();
    source_->stop();
}

QDResult JHttpChunkedStreamEncoder::read(jscheduler::JAsyncBufferPtr& out) {
    QD_CHECK_STATE(source_ != nullptr);
    // Handed-back buffers go first even after finished_, so a returned end buffer is sent again.
    if (!givenBack_.empty()) {
        // Its size line went out with its first part already.
        out = std::move(givenBack_.front());
        givenBack_.pop_front();
        return QDError::eNoError;
    }
    if (finished_) {
        return QDError::eEnd;
    }
    jscheduler::JAsyncBufferPtr buffer;
    const QDResult result = source_->read(buffer);
    if (result.getCode() == QDError::eEnd) {
        finished_ = true;
        // With no chunk open, the end is just "0\r\n\r\n"; after data, it is "\r\n0\r\n\r\n".
        // finished_ makes later reads answer eEnd.
        const size_t skip = chunkOpen_ ? 0 : 2;
        endBuffer_->clear();
        std::memcpy(endBuffer_->getData(), kLastChunk + skip, kLastChunkLength - skip);
        endBuffer_->setDataLength(kLastChunkLength - skip);
        chunkOpen_ = false;
        out = endBuffer_;
        return QDError::eNoError;
    }
    if (result.getCode() != QDError::eNoError) {
        return QD_ERROR_RETURNED(result);
    }
    const QDResult encoded = encodeBuffer(*buffer);
    if (encoded._isQDResultError()) {
        // A buffer that could not be encoded goes back to the source rather than out.
        source_->releaseBuffer(buffer);
        return QD_ERROR_RETURNED(encoded);
    }
    out = std::move(buffer);
    return QDError::eNoError;
}

void JHttpChunkedStreamEncoder::unreadBuffer(jscheduler::JAsyncBufferPtr& buffer) {
    if (buffer != nullptr) {
        givenBack_.push_back(std::move(buffer));
    }
    buffer.reset();
}

void JHttpChunkedStreamEncoder::releaseBuffer(jscheduler::JAsyncBufferPtr& buffer) {
    // endBuffer_ belongs to the encoder and is never handed to the source.
    if (buffer != nullptr && buffer != endBuffer_ && source_ != nullptr) {
        source_->releaseBuffer(buffer);
    }
    buffer.reset();
}

QDResult JHttpChunkedStreamEncoder::rewind() {
    QD_CHECK_STATE(source_ != nullptr);
    restart();
    // Handed-back buffers are dropped, because they carry size lines of the earlier pass.
    dropGivenBack();
    QD_RETURN_IF_ERROR(source_->rewind());
    return QDError::eNoError;
}

QDResult JHttpChunkedStreamEncoder::encodeBuffer(jscheduler::JAsyncBuffer& buffer) {
    buffer.commitPrefix();
    // An empty buffer is refused, because a size line of 0 would read as the last chunk.
    if (buffer.getDataLength() == 0) {
        return QDResult(QDError::eUnexpected, "Chunked encoding of empty buffer", QD_LOCATION);
    }
    char line[JHttpChunkSizeLine::kMaxFormattedSize];
    // A 26-byte buffer with a chunk open gets "\r\n1a\r\n", 6 bytes, in front.
    const size_t length = JHttpChunkSizeLine::format(buffer.getDataLength(), chunkOpen_, line);
    QD_RETURN_IF_ERROR(buffer.addPrefix(line, length));
    buffer.commitPrefix();
    chunkOpen_ = true;
    return QDError::eNoError;
}

void JHttpChunkedStreamEncoder::dropGivenBack() {
    while (!givenBack_.empty()) {
        jscheduler::JAsyncBufferPtr buffer = std::move(givenBack_.front());
        givenBack_.pop_front();
        // Goes through releaseBuffer, so endBuffer_ is kept.
        releaseBuffer(buffer);
    }
}

void JHttpChunkedStreamEncoder::restart() {
    finished_ = false;
    chunkOpen_ = false;
}

}  // namespace sockets::jhttp
