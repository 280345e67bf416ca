#include "qdrt/json/JsonSlab.h"

#include <new>

namespace foundation::json {

namespace {

// Bytes of one slab with its header (1000): small enough that the heap serves it from its lists of
// small chunks, as a larger request first makes the heap merge every small chunk freed so far.
constexpr size_t kSlabBytes = 1000;

// The filler's hold: more than the number of blocks a slab can hold.
constexpr size_t kHold = kSlabBytes;

constexpr size_t alignUp(size_t bytes) {
    return (bytes + JsonSlab::kAlign - 1) / JsonSlab::kAlign * JsonSlab::kAlign;
}

}  // namespace

JsonSlab* JsonSlab::create() {
    return new (::operator new(kSlabBytes)) JsonSlab;
}

JsonSlab::JsonSlab()
    : live(kHold),
      next(reinterpret_cast<char*>(this) + alignUp(sizeof(JsonSlab))),
      limit(reinterpret_cast<char*>(this) + kSlabBytes),
      handedOut(0) {}

void JsonSlab::leave() noexcept {
    const size_t hold = kHold - handedOut;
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
