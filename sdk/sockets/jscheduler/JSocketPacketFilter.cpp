#include "sockets/jscheduler/JSocketPacketFilter.h"

#include <algorithm>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jscheduler {

JSocketPacketFilter::JSocketPacketFilter(std::shared_ptr<IPacketFilterProcessor> processor,
                                         QDMemReader& initial)
    : processor_(std::move(processor)),
      input_{QDMemStore(kStartCapacity), QDMemReader(), QDMemBlock(), 0, 0, false, QDResult()},
      output_{QDMemStore(kStartCapacity), 0} {
    QD_REQUIRE(processor_ != nullptr);
    input_.receivedReader = QDMemReader(input_.received);
    const size_t initialSize = initial.getRemaining();
    if (initialSize > 0) {
        const QDResult copied = input_.held.assign(initial.getCurrent(), initialSize);
        QD_REQUIRE(copied.getCode() == QDError::eNoError);
        (void)initial.skip(initialSize);
        input_.heldEnd = initialSize;
    }
}

QDResult JSocketPacketFilter::write(const uint8_t* data, uint64_t length, uint64_t* written) {
    QD_REQUIRE(written != nullptr);
    *written = 0;
    if (hasPendingOutput() == QDStatus::eYes) {
        const QDResult flushed = flushOutput();
        if (flushed._isQDResultError()) {
            return flushed;
        }
        if (flushed.getCode() != QDNetworkStatus::eFlushAll) {
            return QDError::eTimeout;
        }
    }
    const QDResultCode encoded = encode(data, length);
    if (QDResult(encoded)._isQDResultError()) {
        return QD_ERROR_RETURNED(encoded);
    }
    const QDResult flushed = flushOutput();
    if (flushed._isQDResultError()) {
        return flushed;
    }
    *written = length;
    return QDError::eNoError;
}

QDResult JSocketPacketFilter::read(uint8_t* buffer, uint64_t length, uint64_t* got) {
    QD_REQUIRE(got != nullptr);
    *got = 0;
    if (getNext() == nullptr) {
        return QDResult(QDError::eNotInitialized, "No forwarding filter", QD_LOCATION);
    }
    uint64_t count = handOut(buffer, length);
    *got = count;
    if (count == length) {
        return QDError::eNoError;
    }

    if (input_.failure._isQDResultError() || input_.ended) {
        if (count > 0) {
            return QDError::eNoError;
        }
        if (input_.failure._isQDResultError()) {
            const QDResult failure = input_.failure;
            input_.failure = QDResult();
            return failure;
        }
        return QDError::eEnd;
    }

    QDResultCode outcome = QDError::eNoError;
    for (size_t batches = 1;; ++batches) {
        const QDResult below = readBelow();
        if (below.getCode() != QDError::eNoError) {
            if (count == 0) {
                return below;
            }
            // The data held or decoded from the batches before goes first; a failure waits for the
            // next read.
            if (below.getCode() != QDError::eTimeout && below._isQDResultError()) {
                input_.failure = below;
            }
            break;
        }
        const size_t received = input_.received.getSize();
        if (received > 0) {
            outcome = decodeReceived(buffer, length, count);
        }
        // While batches come full, more is likely waiting already (the rest of a packet, or further
        // packets): reading it now spares the caller a wait for readiness per batch. Only while the
        // caller's buffer has room, though: data decoded beyond it waits in held, and a reader of
        // small pieces would wait for whole runs of packets to be decoded instead of handing on
        // each piece as its packet comes.
        const bool morePending = received == kBatchSize && !input_.ended &&
                                 !QDResult(outcome)._isQDResultError() && count < length;
        if (!morePending || batches == kMaxBatchesPerRead) {
            break;
        }
    }
    *got = count;
    const bool processorFailed = QDResult(outcome)._isQDResultError();
    if (count > 0) {
        if (processorFailed) {
            // The bytes decoded before the failure go first; the failure must not be lost.
            input_.failure = QD_ERROR_RETURNED(outcome);
        }
        return QDError::eNoError;
    }
    if (input_.ended) {
        return QDError::eEnd;
    }
    if (processorFailed) {
        return QD_ERROR_RETURNED(outcome);
    }
    // Only part of a packet has come.
    return QDError::eTimeout;
}

QDResult JSocketPacketFilter::flush() {
    if (hasPendingOutput() == QDStatus::eNo) {
        return QDNetworkStatus::eFlushAll;
    }
    return flushOutput();
}

QDResultCode JSocketPacketFilter::hasPendingOutput() {
    return output_.sent < output_.packets.getSize() ? QDStatus::eYes : QDStatus::eNo;
}

bool JSocketPacketFilter::hasPendingInput() {
    if (input_.heldStart < input_.heldEnd || input_.ended || input_.failure._isQDResultError()) {
        return true;
    }
    return getNext() == nullptr || getNext()->hasPendingInput();
}

bool JSocketPacketFilter::hasPartialInput() {
    return processor_->hasBufferedInput() || JSocketFilter::hasPartialInput();
}

QDResult JSocketPacketFilter::flushOutput() {
    const JSocketFilterPtr& forward = getNext();
    if (forward == nullptr) {
        return QDResult(QDError::eNotInitialized, "No forwarding filter", QD_LOCATION);
    }
    const uint64_t size = output_.packets.getSize();
    if (output_.sent >= size) {
        return QDNetworkStatus::eFlushAll;
    }
    uint64_t count = 0;
    QDResult result = forward->write(output_.packets.getData() + output_.sent, size - output_.sent, &count);
    if (result.getCode() != QDError::eNoError && result.getCode() != QDError::eTimeout) {
        return result;
    }
    output_.sent += count;
    if (output_.sent >= size) {
        return QDNetworkStatus::eFlushAll;
    }
    return count > 0 ? QDNetworkStatus::eFlushSome : QDNetworkStatus::eFlushNone;
}

QDResultCode JSocketPacketFilter::encode(const uint8_t* data, uint64_t length) {
    const QDResultCode emptied = output_.packets.setSize(0);
    QD_REQUIRE(emptied == QDError::eNoError);
    output_.sent = 0;
    QDMemWriter writer(output_.packets);
    const QDResultCode protectedCode = processor_->protect(data, length, writer);
    if (QDResult(protectedCode)._isQDResultError()) {
        // Half-made packets must not reach the peer.
        const QDResultCode dropped = output_.packets.setSize(0);
        QD_REQUIRE(dropped == QDError::eNoError);
    }
    return protectedCode;
}

uint64_t JSocketPacketFilter::handOut(uint8_t* buffer, uint64_t length) {
    const uint64_t count = std::min<uint64_t>(length, input_.heldEnd - input_.heldStart);
    if (count > 0) {
        std::memcpy(buffer, input_.held.getData() + input_.heldStart, static_cast<size_t>(count));
        input_.heldStart += static_cast<size_t>(count);
    }
    if (input_.heldStart == input_.heldEnd) {
        input_.heldStart = 0;
        input_.heldEnd = 0;
    }
    return count;
}

QDResult JSocketPacketFilter::readBelow() {
    QDMemStore& received = input_.received;
    // Room for a batch, the size left as it is: a store that shrinks wipes the bytes it drops, so
    // sizing it to the whole batch first would wipe the unfilled rest of the batch after every read.
    // Beyond the size the room holds zeros already.
    const QDResultCode sized = received.reserve(kBatchSize);
    if (sized != QDError::eNoError) {
        return QD_ERROR_RETURNED(sized);
    }
    uint64_t count = 0;
    QDResult result = getNext()->read(received.getData(), kBatchSize, &count);
    const QDResultCode kept = received.setSize(static_cast<size_t>(std::min<uint64_t>(count, kBatchSize)));
    QD_REQUIRE(kept == QDError::eNoError);
    const QDResultCode rewound = input_.receivedReader.setPosition(0);
    QD_REQUIRE(rewound == QDError::eNoError);
    if (result.getCode() == QDError::eEnd) {
        input_.ended = true;
        return QDError::eNoError;
    }
    return result;
}

QDResultCode JSocketPacketFilter::decodeReceived(uint8_t* buffer, uint64_t length, uint64_t& count) {
    // The processor's own packets join those held: every one already made goes out first.
    const size_t madeBefore = output_.packets.getSize();
    QDMemWriter own(output_.packets, madeBefore);
    uint64_t direct = 0;
    QDResultCode processed =
        processor_->process(input_.receivedReader, buffer + count, length - count, direct, own);
    count += direct;
    // What does not fit the caller's buffer is decoded now as well, into held, so that the end or a
    // failure among the batch's packets is known at once. Held is empty here: the read handed it out.
    if (processed == QDError::eNoError && count == length) {
        uint64_t kept = 0;
        uint64_t room = 0;
        do {
            if (input_.held.getSize() - input_.heldEnd < kBatchSize) {
                const QDResultCode grown = input_.held.setSize(input_.heldEnd + kBatchSize);
                if (grown != QDError::eNoError) {
                    return grown;
                }
            }
            room = input_.held.getSize() - input_.heldEnd;
            kept = 0;
            processed = processor_->process(input_.receivedReader, input_.held.getData() + input_.heldEnd,
                                            room, kept, own);
            input_.heldEnd += static_cast<size_t>(kept);
        } while (processed == QDError::eNoError && kept == room);
    }
    if (output_.packets.getSize() > madeBefore) {
        // Sent now, since the peer may wait for them while the caller only reads. What the socket
        // does not take stays pending, and a failure below stays with it: the next write or flush
        // meets it.
        static_cast<void>(flushOutput());
    }
    if (processed == QDError::eEnd) {
        input_.ended = true;
        return QDError::eNoError;
    }
    return processed;
}

}  // namespace sockets::jscheduler
