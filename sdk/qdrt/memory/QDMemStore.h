// A block with a logical size inside a larger buffer (the capacity), for buffers filled piece by
// piece: socket and message buffers, records written through a QDMemWriter. The capacity grows in
// steps of 1024 bytes and stays when the logical size shrinks; every byte between the logical size
// and the capacity is zero. Owns its buffer as a QDMemBlock does; used by one thread at a time.
#pragma once

#include "qdrt/memory/QDMemBlock.h"

class QDMemStore : public QDMemBlock {
public:
    // An empty store with capacity zero bytes (no buffer growth failure is reported here; a
    // later write reports it).
    explicit QDMemStore(size_t capacity = 0, IBufferAllocator* allocator = nullptr);
    // A copy of the other block's bytes (its logical size for a store), all of them in use.
    explicit QDMemStore(const QDMemBlock& other, IBufferAllocator* allocator = nullptr);
    QDMemStore(const QDMemStore& other, IBufferAllocator* allocator = nullptr);
    // The block's assignment: the other's bytes and secure flag, all of them in use.
    QDMemStore& operator=(const QDMemBlock& other);
    QDMemStore& operator=(const QDMemStore& other);
    ~QDMemStore() override;

    // The logical size.
    size_t getSize() const override;
    // Sets the logical size: grows the capacity as reserve does when it is too small (its failure
    // returned, the size unchanged), zeroes the bytes dropped when it shrinks.
    QDResultCode setSize(size_t newSize) override;

    // The size of the buffer.
    virtual size_t getCapacity() const;
    // Resizes the buffer to exactly capacity bytes (new bytes zero); the logical size is cut to
    // it. 2004 when no buffer can be had, the store then unchanged.
    virtual QDResultCode setCapacity(size_t capacity);
    // Nothing when the capacity is at least minimum; else the capacity becomes 1 for a minimum
    // below 2, or the smallest multiple of 1024 above minimum.
    virtual QDResultCode reserve(size_t minimum);

private:
    // Growth step of the capacity, in bytes.
    static constexpr size_t kCapacityStep = 1024;

    // Bytes in use, at most the capacity.
    size_t logicalSize = 0;
};
