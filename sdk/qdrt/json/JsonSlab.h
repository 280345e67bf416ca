// A slab of memory from which the reader hands out the small blocks of a document (its containers
// and string texts, JsonCounted) instead of one heap allocation each. The slab goes back to the
// heap as soon as its filler has left it and its last block is released, on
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
    // The largest block a slab hands out (80 bytes); the reader's blocks take 32 to 80.
    static constexpr size_t kMaxBlockBytes = 80;
    // The alignment of every block (8 bytes), enough for the reader's blocks.
    static constexpr size_t kAlign = 8;

    // The bytes of a slab with its header (1000): small enough that the heap serves it from its lists
    // of small chunks, as a larger request first makes the heap merge every small chunk freed so far.
    static constexpr size_t kSlabBytes = 1000;
    // The bytes of a pass's first slab (112), room for one block: the one container or string of a
    // tiny document.
    static constexpr size_t kFirstSlabBytes = 112;
    // The bytes of a pass's second slab (512), room for the strings of a small document (an OAuth
    // token response holds about six) before the slabs of a large one.
    static constexpr size_t kSecondSlabBytes = 512;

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

}  // namespace foundation::json
