// The retain and release that every public object of this layer shares: mixed in between a public
// interface and its implementation, it puts the count directly after the virtual table pointer, as
// the implementations' layout wants. release deletes the object through its virtual destructor when
// the last reference goes. makeRetained creates such an object holding one reference for its caller.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "endpoint/sdk/api/types/RefCounter.h"

namespace endpoint::sdk::api::types {

template <class Interface>
class RefCounted : public Interface {
public:
    uint32_t retain() override { return refCounter_.increment(); }

    uint32_t release() override {
        const uint32_t count = refCounter_.decrement();
        if (static_cast<int32_t>(count) > 0) {
            return count;
        }
        delete this;
        return 0;
    }

protected:
    RefCounted() = default;
    // A copy is a new object: its count starts at 0 and assignment leaves each count alone.
    RefCounted(const RefCounted&) : Interface() {}
    RefCounted& operator=(const RefCounted&) { return *this; }

private:
    RefCounter refCounter_;
};

// A new object with one reference for the caller, or null when it (or a member it copies) cannot be
// allocated, which the caller reports as 2004.
template <class T, class... Args>
T* makeRetained(Args&&... args) {
    try {
        T* const object = new T(std::forward<Args>(args)...);
        object->retain();
        return object;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace endpoint::sdk::api::types
