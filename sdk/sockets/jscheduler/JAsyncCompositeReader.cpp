/*
 * Joins several source readers into one stream, read in the order they were added. read pulls from
 * the current reader; when it ends, read stops it and moves on, starting the next only if the
 * composite is active and that reader was not started yet. started_ records how many readers were
 * started, so stop reaches only those from current_ onward. Each delivered buffer is noted weakly
 * with its lender's index so unread and release go back to that reader. The composite listens to
 * its children and passes their notifications on to its own listener.
 */
#include "sockets/jscheduler/JAsyncCompositeReader.h"

#include <algorithm>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jscheduler {

QDResult JAsyncCompositeReader::addReader(const IAsyncSourceReaderPtr& reader) {
    QD_CHECK_PARAMETER(reader != nullptr);
    readers_.push_back(reader);
    return QDError::eNoError;
}

// Any child's error, such as an unknown size, is returned and leaves *size untouched; sizes 100
// and 30 give 130.
QDResult JAsyncCompositeReader::getTotalSize(uint64_t* size) {
    QD_CHECK_PARAMETER(size != nullptr);
    uint64_t total = 0;
    for (const IAsyncSourceReaderPtr& reader : readers_) {
        uint64_t part = 0;
        QD_RETURN_IF_ERROR(reader->getTotalSize(&part));
        total += part;
    }
    *size = total;
    return QDError::eNoError;
}

// Stops at the first failure, and earlier readers keep the prefix they already reserved.
QDResult JAsyncCompositeReader::reservePrefix(uint64_t n) {
    for (const IAsyncSourceReaderPtr& reader : readers_) {
        QD_RETURN_IF_ERROR(reader->reservePrefix(n));
    }
    return QDError::eNoError;
}

// Only the first reader starts here; the others start later in read. With no readers, start
// succeeds and read answers end.
QDResult JAsyncCompositeReader::start(IScheduler* scheduler,
                                      const std::weak_ptr<IAsyncSourceReaderListener>& listener) {
    scheduler_ = scheduler;
    listener_ = listener;
    current_ = 0;
    started_ = 0;
    lent_.clear();
    active_ = true;
    if (!readers_.empty()) {
        QD_RETURN_IF_ERROR(startReader(0));
    }
    return QDError::eNoError;
}

void JAsyncCompositeReader::stop() {
    active_ = false;
    // Readers before current_ were stopped when they ended, and those at started_ and beyond were
    // never started.
    for (size_t index = current_; index < started_; ++index) {
        readers_[index]->stop();
    }
}

QDResult JAsyncCompositeReader::read(JAsyncBufferPtr& out) {
    while (current_ < readers_.size()) {
        const QDResult result = readers_[current_]->read(out);
        // Answers other than end, such as timeout, pass through unchanged, and only data is
        // recorded.
        if (result.getCode() != QDError::eEnd) {
            if (result._isQDResultError()) {
                return QD_ERROR_RETURNED(result);
            }
            if (result.getCode() == QDError::eNoError) {
                // Entries whose buffer the caller has already dropped are pruned, so lent_ holds
                // only live buffers.
                lent_.erase(std::remove_if(lent_.begin(), lent_.end(),
                                           [](const Lent& lent) { return lent.buffer.expired(); }),
                            lent_.end());
                lent_.push_back(Lent{out, current_});
            }
            return result;
        }
        readers_[current_]->stop();
        ++current_;
        // After an unread moves current_ back, for example to 0 while started_ is 2, moving on to
        // reader 1 does not start it a second time.
        if (active_ && current_ < readers_.size() && current_ >= started_) {
            QD_RETURN_IF_ERROR(startReader(current_));
        }
    }
    return QDError::eEnd;
}

void JAsyncCompositeReader::unreadBuffer(JAsyncBufferPtr& buffer) {
    if (buffer == nullptr) {
        return;
    }
    const size_t lender = takeLender(buffer);
    if (lender < readers_.size()) {
        readers_[lender]->unreadBuffer(buffer);
        // The lender delivers it again before the readers after it go on.
        current_ = std::min(current_, lender);
    }
    buffer.reset();
}

void JAsyncCompositeReader::releaseBuffer(JAsyncBufferPtr& buffer) {
    if (buffer == nullptr) {
        return;
    }
    const size_t lender = takeLender(buffer);
    if (lender < readers_.size()) {
        readers_[lender]->releaseBuffer(buffer);
    }
    buffer.reset();
}

QDResult JAsyncCompositeReader::rewind() {
    for (const IAsyncSourceReaderPtr& reader : readers_) {
        QD_RETURN_IF_ERROR(reader->rewind());
    }
    current_ = 0;
    lent_.clear();
    return QDError::eNoError;
}

void JAsyncCompositeReader::handleDataAvailable() {
    if (const IAsyncSourceReaderListenerPtr listener = listener_.lock()) {
        listener->handleDataAvailable();
    }
}

// started_ is set before the call, so even a reader whose start fails is counted and later stopped
// by stop.
QDResult JAsyncCompositeReader::startReader(size_t index) {
    started_ = index + 1;
    QD_RETURN_IF_ERROR(
        readers_[index]->start(scheduler_, weakSelfAs<IAsyncSourceReaderListener>(*this, this)));
    return QDError::eNoError;
}

size_t JAsyncCompositeReader::takeLender(const JAsyncBufferPtr& buffer) {
    for (auto lent = lent_.begin(); lent != lent_.end(); ++lent) {
        // Matches by ownership rather than by pointer value, comparing the weak entry without
        // locking it; a buffer that matches no entry falls to current_.
        if (!lent->buffer.owner_before(buffer) && !buffer.owner_before(lent->buffer)) {
            const size_t reader = lent->reader;
            lent_.erase(lent);
            return reader;
        }
    }
    return current_;
}

}  // namespace sockets::jscheduler
