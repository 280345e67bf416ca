// The optional memory source of the library's buffers (bounded texts, strings, memory blocks).
// An owner holds a pointer it does not own; the allocator must outlive every buffer it handed out.
// A null allocator everywhere means ordinary array new and delete.
#pragma once

#include <cstddef>

class IBufferAllocator {
public:
    virtual ~IBufferAllocator() = default;

    // Returns a buffer of at least `size` bytes, or null when no memory is available. Never throws.
    virtual void* allocate(size_t size) noexcept = 0;

    // Takes back a buffer that `allocate` of this allocator returned.
    virtual void release(void* buffer) noexcept = 0;
};
