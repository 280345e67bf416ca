// A counted reference to a JsonCounted object (a container or a string's text), or none. Copying
// takes another reference, moving hands the reference on, and dropping the last one frees the
// object (JsonCounted::release).
#pragma once

#include <utility>

#include "qdrt/json/JsonCounted.h"

namespace foundation::json {

template <typename T>
class JsonRef {
public:
    JsonRef() noexcept = default;
    // Takes over the reference the caller holds.
    explicit JsonRef(T* adopted) noexcept : counted(adopted) {}
    JsonRef(const JsonRef& other) noexcept : counted(other.counted) {
        if (counted != nullptr) {
            counted->retain();
        }
    }
    JsonRef(JsonRef&& other) noexcept : counted(std::exchange(other.counted, nullptr)) {}
    JsonRef& operator=(JsonRef other) noexcept {
        std::swap(counted, other.counted);
        return *this;
    }
    ~JsonRef() {
        if (counted != nullptr) {
            JsonCounted::release(counted);
        }
    }

    T* get() const noexcept { return counted; }
    T& operator*() const noexcept { return *counted; }
    T* operator->() const noexcept { return counted; }

private:
    T* counted = nullptr;  // holds one of its references; null for none
};

}  // namespace foundation::json
