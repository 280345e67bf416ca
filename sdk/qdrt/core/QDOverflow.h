// Predicates that tell, before an arithmetic operation, whether it can be done without overflow
// (or, for division, without failing). Each returns true when the operation is safe.
#pragma once

#include <cstdint>
#include <limits>

namespace QDOverflow {

// Widening to 64 bits makes the exact sum representable: 2147483647 + 1 gives 2147483648, above
// the limit, so the result is false.
constexpr bool canAddInt32(int32_t a, int32_t b) noexcept {
    int64_t sum = int64_t{a} + b;
    return sum >= std::numeric_limits<int32_t>::min() && sum <= std::numeric_limits<int32_t>::max();
}

constexpr bool canSubtractInt32(int32_t a, int32_t b) noexcept {
    int64_t difference = int64_t{a} - b;
    return difference >= std::numeric_limits<int32_t>::min() &&
           difference <= std::numeric_limits<int32_t>::max();
}

constexpr bool canAddInt64(int64_t a, int64_t b) noexcept {
    // No wider type exists, so the limit is moved instead: max - b cannot overflow for b >= 0, and
    // min - b cannot overflow for b < 0.
    return b >= 0 ? a <= std::numeric_limits<int64_t>::max() - b
                  : a >= std::numeric_limits<int64_t>::min() - b;
}

constexpr bool canSubtractInt64(int64_t a, int64_t b) noexcept {
    return b >= 0 ? a >= std::numeric_limits<int64_t>::min() + b
                  : a <= std::numeric_limits<int64_t>::max() + b;
}

constexpr bool canMultiplyInt32(int32_t a, int32_t b) noexcept {
    int64_t product = int64_t{a} * b;
    return product >= std::numeric_limits<int32_t>::min() && product <= std::numeric_limits<int32_t>::max();
}

constexpr bool canDivideInt32(int32_t a, int32_t b) noexcept {
    // The only quotient that overflows is INT32_MIN / -1, whose value 2147483648 does not fit.
    return b != 0 && !(b == -1 && a == std::numeric_limits<int32_t>::min());
}

constexpr bool canAddUInt32(uint32_t a, uint32_t b) noexcept {
    // ~a is the room left above a: a = 0xFFFFFFF0 leaves 15, so b = 16 gives false.
    return static_cast<uint32_t>(~a) >= b;
}

constexpr bool canSubtractUInt32(uint32_t a, uint32_t b) noexcept {
    return a >= b;
}

constexpr bool canAddUInt64(uint64_t a, uint64_t b) noexcept {
    return ~a >= b;
}

constexpr bool canSubtractUInt64(uint64_t a, uint64_t b) noexcept {
    return a >= b;
}

constexpr bool canMultiplyUInt32(uint32_t a, uint32_t b) noexcept {
    // a * b fits exactly when a <= max / b under integer division; the b == 0 test comes first so
    // there is no division by zero.
    return b == 0 || std::numeric_limits<uint32_t>::max() / b >= a;
}

constexpr bool canDivideUInt32(uint32_t /*a*/, uint32_t b) noexcept {
    return b != 0;
}

}  // namespace QDOverflow
