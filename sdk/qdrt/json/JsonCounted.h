// The reference count and home of what JSON value data refers to: a container (JsonArray,
// JsonObject) or a string's text (JsonText), held through JsonRef. Each lives on the heap or in a
// block of a reading pass's slab (JsonSlab); its last reference destroys it and gives the memory
// back to where it came from.
//
// The count is atomic, as a document may be released on another thread than the one that read
// it; the object itself is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "qdrt/json/JsonSlab.h"

namespace foundation::json {

class JsonCounted {
public:
    JsonCounted(const JsonCounted&) = delete;
    JsonCounted& operator=(const JsonCounted&) = delete;

    void retain() noexcept { references.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference to counted; the last destroys it and frees its memory. T names the
    // object's own type, which grants JsonCounted its destructor.
    template <typename T>
    static void release(T* counted) noexcept {
        // A sole holder cannot race a retain (that takes a reference), so it skips the atomic step.
        if (counted->references.load(std::memory_order_acquire) == 1 ||
            counted->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            JsonSlab* const slab = counted->home;
            counted->~T();
            if (slab != nullptr) {
                slab->release();
            } else {
                ::operator delete(counted);
            }
        }
    }

protected:
    // Starts with the one reference of its maker.
    explicit JsonCounted(JsonSlab* slab) noexcept : home(slab) {}
    ~JsonCounted() = default;

    // Memory for an object of the given bytes: a block of slab, or from the heap when slab is
    // null. Throws std::bad_alloc when it cannot be had.
    static void* allocate(JsonSlab* slab, size_t bytes) {
        return slab != nullptr ? slab->take(bytes) : ::operator new(bytes);
    }

    JsonSlab* slab() const { return home; }

private:
    JsonSlab* const home;  // the slab holding this object's block; null for the heap
    std::atomic<uint32_t> references{1};
};

}  // namespace foundation::json
