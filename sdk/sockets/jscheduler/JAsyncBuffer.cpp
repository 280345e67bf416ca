/*
 * Implements JAsyncBuffer's counts over one memory block: the payload begins prefixReserve_ bytes
 * into the block, and a prefix grows backwards from there into the reserved room. Prefix bytes
 * become payload only by commitPrefix, which consume and compact also perform. consume and compact
 * shift bytes with memmove and, for a secure block, wipe the stale copy that the move leaves
 * behind.
 */
#include "sockets/jscheduler/JAsyncBuffer.h"

#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDSecureWipe.h"

namespace sockets::jscheduler {

QDResult JAsyncBuffer::allocate(uint64_t capacity) {
    // The block's size is a size_t, so on a narrower platform a larger capacity is refused before
    // the cast can truncate it.
    QD_CHECK_PARAMETER(capacity <= SIZE_MAX);
    QD_RETURN_IF_ERROR(block_.setSize(static_cast<size_t>(capacity)));
    // The counts are reset only after a successful resize.
    clear();
    return QDError::eNoError;
}

void JAsyncBuffer::clear() {
    dataLength_ = 0;
    prefixReserve_ = 0;
    prefixLength_ = 0;
}

void JAsyncBuffer::setDataLength(uint64_t length) {
    QD_REQUIRE(length <= getCapacity());
    dataLength_ = length;
}

QDResult JAsyncBuffer::reservePrefix(uint64_t n) {
    if (dataLength_ != 0) {
        return QDResult(QDError::eBadState, "Buffer already contains data", QD_LOCATION);
    }
    if (prefixLength_ != 0) {
        return QDResult(QDError::eBadState, "Buffer already contains prefix data", QD_LOCATION);
    }
    // getCapacity already excludes room reserved earlier, so the sum of all reservations stays
    // within the block.
    if (n > getCapacity()) {
        return QDResult(QDError::eTooLong, "Attempted to reserve prefix larger than the buffer size",
                        QD_LOCATION);
    }
    prefixReserve_ += n;
    return QDError::eNoError;
}

QDResult JAsyncBuffer::addPrefix(const void* bytes, uint64_t n) {
    // The room left is prefixReserve_ - prefixLength_; the invariant prefixLength_ <=
    // prefixReserve_ keeps this from wrapping.
    if (prefixReserve_ - prefixLength_ < n) {
        return QDResult(QDError::eTooLong, "Prefix data too big", QD_LOCATION);
    }
    QD_CHECK_PARAMETER(bytes != nullptr || n == 0);
    if (n != 0) {
        // Each new prefix ends where the earlier one begins: with 16 reserved, adding 4 bytes
        // fills 12 to 15, then adding 2 fills 10 to 11.
        std::memcpy(block_.getData() + (prefixReserve_ - prefixLength_ - n), bytes, static_cast<size_t>(n));
    }
    prefixLength_ += n;
    return QDError::eNoError;
}

void JAsyncBuffer::commitPrefix() {
    // With 16 reserved, a 4-byte prefix and 100 payload bytes, this gives 12 reserved and 104
    // payload bytes starting at the prefix.
    prefixReserve_ -= prefixLength_;
    dataLength_ += prefixLength_;
    prefixLength_ = 0;
}

QDResult JAsyncBuffer::consume(uint64_t n) {
    // The check runs before commitPrefix, so a refused n leaves the prefix uncommitted.
    QD_CHECK_PARAMETER(n <= prefixLength_ + dataLength_);
    commitPrefix();
    dataLength_ -= n;
    if (n == 0) {
        return QDError::eNoError;
    }
    uint8_t* payload = getData();
    std::memmove(payload, payload + n, static_cast<size_t>(dataLength_));
    if (isSecure()) {
        // The moved bytes leave a copy behind them.
        qdSecureWipe(payload + dataLength_, static_cast<size_t>(n));
    }
    return QDError::eNoError;
}

QDMemBlock& JAsyncBuffer::compact() {
    if (prefixReserve_ != 0) {
        // The gap between the block start and the written prefix is what the move closes.
        const uint64_t unfilled = prefixReserve_ - prefixLength_;
        const uint64_t length = prefixLength_ + dataLength_;
        if (unfilled != 0 && length != 0) {
            uint8_t* start = block_.getData();
            std::memmove(start, start + unfilled, static_cast<size_t>(length));
            if (isSecure()) {
                // The block is handed out whole: the moved bytes' copy behind them goes.
                qdSecureWipe(start + length, static_cast<size_t>(unfilled));
            }
        }
        // Once the prefix room is dropped, the prefix is counted as payload.
        dataLength_ = length;
        prefixReserve_ = 0;
    }
    prefixLength_ = 0;
    return block_;
}

}  // namespace sockets::jscheduler
