/*
 * Keeps a logical size inside a larger buffer owned by the QDMemBlock base. getSize and setSize
 * work on the logical size, while getCapacity, setCapacity and reserve work on the buffer. When
 * setSize grows past the capacity, it calls reserve, which rounds the request up to a step
 * multiple and passes it to setCapacity and resizeBuffer. When setSize shrinks, it zeroes the
 * dropped bytes, so a later grow within the capacity exposes only zeros.
 */
#include "qdrt/memory/QDMemStore.h"

#include <cstdint>
#include <cstring>

QDMemStore::QDMemStore(size_t capacity, IBufferAllocator* allocator) : QDMemBlock(allocator) {
    // A failure has been logged by the resize; the store stays usable and empty.
    (void)resizeBuffer(capacity);
}

QDMemStore::QDMemStore(const QDMemBlock& other, IBufferAllocator* allocator)
    : QDMemBlock(other, allocator), logicalSize(getBufferSize()) {}

QDMemStore::QDMemStore(const QDMemStore& other, IBufferAllocator* allocator)
    : QDMemStore(static_cast<const QDMemBlock&>(other), allocator) {}

QDMemStore& QDMemStore::operator=(const QDMemBlock& other) {
    // The block's assignment resizes through setSize, which sets the logical size.
    QDMemBlock::operator=(other);
    return *this;
}

QDMemStore& QDMemStore::operator=(const QDMemStore& other) {
    return operator=(static_cast<const QDMemBlock&>(other));
}

QDMemStore::~QDMemStore() = default;

size_t QDMemStore::getSize() const {
    return logicalSize;
}

QDResultCode QDMemStore::setSize(size_t newSize) {
    if (newSize == logicalSize) {
        return QDError::eNoError;
    }
    // Growing within the capacity needs no zeroing, because the bytes past the logical size are
    // already zero.
    if (getCapacity() < newSize) {
        const QDResultCode code = reserve(newSize);
        if (QDResult(code)._isQDResultError()) {
            return code;
        }
    } else if (newSize < logicalSize) {
        // Zeroing the dropped tail keeps every byte between the logical size and the capacity at
        // zero.
        std::memset(getData() + newSize, 0, logicalSize - newSize);
    }
    logicalSize = newSize;
    return QDError::eNoError;
}

size_t QDMemStore::getCapacity() const {
    return getBufferSize();
}

QDResultCode QDMemStore::setCapacity(size_t capacity) {
    const QDResultCode code = resizeBuffer(capacity);
    if (QDResult(code)._isQDResultError()) {
        return code;
    }
    if (logicalSize > capacity) {
        logicalSize = capacity;
    }
    return QDError::eNoError;
}

QDResultCode QDMemStore::reserve(size_t minimum) {
    if (getCapacity() >= minimum) {
        return QDError::eNoError;
    }
    // A minimum of 1 gets capacity 1 rather than a full step; a minimum of 0 has already returned.
    if (minimum < 2) {
        return setCapacity(1);
    }
    // This keeps minimum + 1024 from overflowing size_t.
    if (minimum > SIZE_MAX - kCapacityStep) {
        return QDError::eNoMemory;
    }
    // The result is the next multiple strictly above minimum: 1000 gives 1024, and 1024 gives
    // 2048.
    return setCapacity((minimum + kCapacityStep) / kCapacityStep * kCapacityStep);
}
