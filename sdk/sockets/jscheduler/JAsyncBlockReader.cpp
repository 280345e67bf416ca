/*
 * Delivers a copied memory block as a run of buffers, each holding the prefix room and then at
 * most pieceSize minus that room of data. read serves buffers handed back by unreadBuffer first,
 * then cuts the next piece at position_. releaseBuffer keeps a buffer nobody else holds as spare_,
 * and the next read refills it. initialize, start and rewind all go back to the first byte and
 * drop the handed-back buffers. reservePrefix is accepted only while the reader is not started.
 */
#include "sockets/jscheduler/JAsyncBlockReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

QDResult JAsyncBlockReader::initialize(const QDMemBlock& source, uint64_t pieceSize) {
    QD_CHECK_PARAMETER(pieceSize != 0);
    // Secure before the copy, so that the copy is wiped however it ends.
    source_.setSecure(source.isSecure() || source_.isSecure());
    QD_RETURN_IF_ERROR(source_.assign(source.getData(), source.getSize()));
    // Once the bytes are in place, the copy takes the source's own flag, which also clears a flag
    // left by an earlier secure block.
    secure_ = source.isSecure();
    source_.setSecure(secure_);
    pieceSize_ = pieceSize;
    restart();
    return QDError::eNoError;
}

QDResult JAsyncBlockReader::getTotalSize(uint64_t* size) {
    QD_CHECK_PARAMETER(size != nullptr);
    *size = source_.getSize();
    return QDError::eNoError;
}

QDResult JAsyncBlockReader::reservePrefix(uint64_t n) {
    if (scheduler_ != nullptr) {
        return QDResult(QDError::eBadState, "Reader already active", QD_LOCATION);
    }
    // Both checks keep the total room below pieceSize_, so every piece carries at least one data
    // byte. For example, with piece 16 and room 10, adding 6 fails and adding 5 works.
    if (n >= pieceSize_ || prefixReserve_ + n >= pieceSize_) {
        return QDResult(QDError::eTooLong, "Attempted to reserve prefix larger than the buffer size",
                        QD_LOCATION);
    }
    prefixReserve_ += n;
    return QDError::eNoError;
}

QDResult JAsyncBlockReader::start(IScheduler* scheduler,
                                  const std::weak_ptr<IAsyncSourceReaderListener>& listener) {
    scheduler_ = scheduler;
    listener_ = listener;
    restart();
    return QDError::eNoError;
}

void JAsyncBlockReader::stop() {
    scheduler_ = nullptr;
}

QDResult JAsyncBlockReader::read(JAsyncBufferPtr& out) {
    if (!givenBack_.empty()) {
        out = std::move(givenBack_.front());
        givenBack_.erase(givenBack_.begin());
        return QDError::eNoError;
    }
    const uint64_t size = source_.getSize();
    if (position_ >= size) {
        return QDError::eEnd;
    }
    // For example, with piece 16, room 4 and 30 bytes, the pieces carry 12, 12 and then 6 data
    // bytes.
    const uint64_t n = std::min(pieceSize_ - prefixReserve_, size - position_);
    JAsyncBufferPtr buffer = std::move(spare_);
    if (buffer == nullptr) {
        try {
            buffer = std::make_shared<JAsyncBuffer>();
        } catch (const std::bad_alloc&) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
    }
    buffer->setSecure(secure_);
    QD_RETURN_IF_ERROR(buffer->allocate(prefixReserve_ + n));
    QD_RETURN_IF_ERROR(buffer->reservePrefix(prefixReserve_));
    std::memcpy(buffer->getData(), source_.getData() + position_, static_cast<size_t>(n));
    buffer->setDataLength(n);
    // Recorded so that a buffer handed back can be placed by where it came from.
    buffer->setSourceOffset(position_);
    position_ += n;
    out = std::move(buffer);
    return QDError::eNoError;
}

void JAsyncBlockReader::unreadBuffer(JAsyncBufferPtr& buffer) {
    if (buffer != nullptr) {
        insertInSourceOrder(givenBack_, std::move(buffer));
    }
    buffer.reset();
}

void JAsyncBlockReader::releaseBuffer(JAsyncBufferPtr& buffer) {
    // A buffer somebody else still holds must not be filled again under them.
    if (buffer != nullptr && buffer.use_count() == 1) {
        spare_ = std::move(buffer);
    }
    buffer.reset();
}

QDResult JAsyncBlockReader::rewind() {
    restart();
    return QDError::eNoError;
}

void JAsyncBlockReader::restart() {
    position_ = 0;
    // spare_ is kept, so a rewound send still reuses its buffer.
    givenBack_.clear();
}

}  // namespace sockets::jscheduler
