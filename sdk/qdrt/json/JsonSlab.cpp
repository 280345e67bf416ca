/*
 * Creates a slab by placing its header at the start of one raw heap allocation, and hands out
 * blocks from the aligned end of that header. The allocation is freed once the filler has left and
 * no block remains.
 */
#include "qdrt/json/JsonSlab.h"

#include <new>

namespace foundation::json {

namespace {

// The filler's hold: more than the number of blocks a slab can hold.
constexpr size_t kHold = JsonSlab::kSlabBytes;

// Rounds up to a multiple of kAlign: 33 becomes 40, and 40 stays 40.
constexpr size_t alignUp(size_t bytes) {
    return (bytes + JsonSlab::kAlign - 1) / JsonSlab::kAlign * JsonSlab::kAlign;
}

}  // namespace

JsonSlab* JsonSlab::create(size_t bytes) {
    static_assert(kFirstSlabBytes >= alignUp(sizeof(JsonSlab)) + kMaxBlockBytes,
                  "a first slab holds a block");
    return new (::operator new(bytes)) JsonSlab(bytes);
}

JsonSlab::JsonSlab(size_t bytes)
    : live(kHold),
      next(reinterpret_cast<char*>(this) + alignUp(sizeof(JsonSlab))),
      limit(reinterpret_cast<char*>(this) + bytes),
      handedOut(0) {}

void JsonSlab::leave() noexcept {
    const size_t hold = kHold - handedOut;
    // After this subtraction, live equals the blocks still unreleased, so a return of exactly hold
    // means none remain.
    if (live.fetch_sub(hold, std::memory_order_acq_rel) == hold) {
        destroy();
    }
}

void JsonSlab::failTake() {
    throw std::bad_alloc();
}

void JsonSlab::destroy() noexcept {
    this->~JsonSlab();
    ::operator delete(this);
}

}  // namespace foundation::json
