// A slab of memory from which the reader hands out the small shared blocks of a document (value
// data and containers with their reference counts) instead of one heap allocation each. The slab
// goes back to the heap as soon as its filler has left it and its last block is released, on
// whichever thread that happens: a released document keeps no memory, and a value kept alive keeps
// only its own slab.
//
// One reading pass fills a slab on its own thread; the blocks, and through them the slab, outlive
// the pass.
#pragma once

#include <atomic>
#include <cstddef>

#include <boost/noncopyable.hpp>

namespace foundation::json {

class JsonSlab : private boost::noncopyable {
public:
    // The largest block a slab hands out (80 bytes); the reader's blocks take 40 to 72.
    static constexpr size_t kMaxBlockBytes = 80;
    // What a shared pointer's control block may add to the object it holds (32 bytes): its table
    // pointer, its two counts and the allocator take 24.
    static constexpr size_t kControlBytes = 32;
    // The alignment of every block (8 bytes), enough for the reader's blocks.
    static constexpr size_t kAlign = 8;

    // The bytes of a slab with its header (1000): small enough that the heap serves it from its lists
    // of small chunks, as a larger request first makes the heap merge every small chunk freed so far.
    static constexpr size_t kSlabBytes = 1000;
    // The bytes of a pass's first slab (112), room for one container: a small document, such as most
    // that the library reads, holds no more.
    static constexpr size_t kFirstSlabBytes = 112;

    // A new slab of the given bytes (at least kFirstSlabBytes, at most kSlabBytes) held by its filler;
    // throws std::bad_alloc when the heap is exhausted.
    static JsonSlab* create(size_t bytes = kSlabBytes);

    // For the filler: whether a block of kMaxBlockBytes still fits.
    bool hasRoom() const { return limit - next >= static_cast<std::ptrdiff_t>(kMaxBlockBytes); }
    // For the filler: a block of at most kMaxBlockBytes; throws std::bad_alloc when it does not fit.
    void* take(size_t bytes) {
        const size_t step = (bytes + kAlign - 1) / kAlign * kAlign;
        if (bytes > kMaxBlockBytes || limit - next < static_cast<std::ptrdiff_t>(step)) {
            failTake();
        }
        void* block = next;
        next += step;
        ++handedOut;
        return block;
    }
    // For the filler: gives up its hold; the slab is freed here when no block is left.
    void leave() noexcept;
    // A block handed out is no longer used; the last one frees the slab once its filler has left.
    void release() noexcept {
        if (live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            destroy();
        }
    }

private:
    explicit JsonSlab(size_t bytes);
    ~JsonSlab() = default;

    [[noreturn]] static void failTake();
    void destroy() noexcept;

    // Blocks not yet released, plus the filler's hold: that hold counts as kHold (more blocks than
    // fit) less the blocks handed out, so releases before the filler leaves never reach zero.
    std::atomic<size_t> live;
    char* next;         // the filler's first free byte
    char* const limit;  // end of the slab
    size_t handedOut;   // blocks handed out so far
};

// Allocates from one slab, for std::allocate_shared: the copy a control block keeps names the slab
// its memory came from, which is all that deallocation needs.
template <typename T>
class JsonSlabAllocator {
public:
    using value_type = T;

    explicit JsonSlabAllocator(JsonSlab& slab) noexcept : slab(&slab) {}
    template <typename U>
    JsonSlabAllocator(const JsonSlabAllocator<U>& other) noexcept : slab(other.slab) {}

    T* allocate(size_t count) {
        static_assert(alignof(T) <= JsonSlab::kAlign, "slab blocks are aligned to 8 bytes");
        return static_cast<T*>(slab->take(count * sizeof(T)));
    }
    void deallocate(T*, size_t) noexcept { slab->release(); }

    template <typename U>
    bool operator==(const JsonSlabAllocator<U>& other) const noexcept {
        return slab == other.slab;
    }
    template <typename U>
    bool operator!=(const JsonSlabAllocator<U>& other) const noexcept {
        return slab != other.slab;
    }

private:
    template <typename U>
    friend class JsonSlabAllocator;

    JsonSlab* slab;  // not owned: every block taken from it holds it
};

}  // namespace foundation::json
