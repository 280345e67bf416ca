// The reference count embedded in every public object, directly after its virtual table pointer.
// Starts at 0: the code that creates an object retains it once before handing it out. Any thread may
// change it; every change is one sequentially consistent atomic read-modify-write.
#pragma once

#include <atomic>
#include <cstdint>

namespace endpoint::sdk::api::types {

class RefCounter {
public:
    RefCounter() = default;
    // A count belongs to its object: a copied object starts without owners of its own.
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;

    // Adds 1; the new count, cut to 32 bits.
    uint32_t increment() { return static_cast<uint32_t>(++count_); }
    // Subtracts 1; the new count, cut to 32 bits.
    uint32_t decrement() { return static_cast<uint32_t>(--count_); }

private:
    std::atomic<int64_t> count_{0};  // references held; 0 for a new object
};

}  // namespace endpoint::sdk::api::types
