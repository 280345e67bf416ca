// The reference count and home of a JSON container (JsonArray, JsonObject) that value data refers
// to, and JsonRef, the counted reference to one. A container lives on the heap or in a block of a
// reading pass's slab (JsonSlab); its last reference destroys it and gives the memory back to
// where it came from.
//
// The count is atomic, as a document may be released on another thread than the one that read
// it; a container itself is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "qdrt/json/JsonSlab.h"

namespace foundation::json {

class JsonCounted {
public:
    JsonCounted(const JsonCounted&) = delete;
    JsonCounted& operator=(const JsonCounted&) = delete;

    void retain() noexcept { references.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference to container; the last destroys it and frees its memory. T names the
    // container's own type, which grants JsonCounted its destructor.
    template <typename T>
    static void release(T* container) noexcept {
        // A sole holder cannot race a retain (that takes a reference), so it skips the atomic step.
        if (container->references.load(std::memory_order_acquire) == 1 ||
            container->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            JsonSlab* const slab = container->home;
            container->~T();
            if (slab != nullptr) {
                slab->release();
            } else {
                ::operator delete(container);
            }
        }
    }

protected:
    // Starts with the one reference of its maker.
    explicit JsonCounted(JsonSlab* slab) noexcept : home(slab) {}
    ~JsonCounted() = default;

    // Memory for a container of the given bytes: a block of slab, or from the heap when slab is
    // null. Throws std::bad_alloc when it cannot be had.
    static void* allocate(JsonSlab* slab, size_t bytes) {
        return slab != nullptr ? slab->take(bytes) : ::operator new(bytes);
    }

    JsonSlab* slab() const { return home; }

private:
    JsonSlab* const home;  // the slab holding this container's block; null for the heap
    std::atomic<uint32_t> references{1};
};

// A counted reference to a container, or none.
template <typename T>
class JsonRef {
public:
    JsonRef() noexcept = default;
    // Takes over the reference the caller holds.
    explicit JsonRef(T* adopted) noexcept : container(adopted) {}
    JsonRef(const JsonRef& other) noexcept : container(other.container) {
        if (container != nullptr) {
            container->retain();
        }
    }
    JsonRef(JsonRef&& other) noexcept : container(std::exchange(other.container, nullptr)) {}
    JsonRef& operator=(JsonRef other) noexcept {
        std::swap(container, other.container);
        return *this;
    }
    ~JsonRef() {
        if (container != nullptr) {
            JsonCounted::release(container);
        }
    }

    T* get() const noexcept { return container; }
    T& operator*() const noexcept { return *container; }
    T* operator->() const noexcept { return container; }

private:
    T* container = nullptr;  // holds one of its references; null for none
};

}  // namespace foundation::json
