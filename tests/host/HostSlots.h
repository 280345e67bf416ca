// Calls through slot numbers and objects laid out by hand, for the host tests that check the slot order
// the public headers promise (Itanium C++ ABI, x86-64).
#pragma once

#include <cstddef>
#include <typeinfo>

// The slot of an operation of a reference-counted public object: IRef's retain and release, the
// destructor's two entries, then the interface's own operations in header order.
enum HostSlot : size_t {
    kRetain = 0,
    kRelease = 1,
    kFirstOwn = 4,
};

// The operation at slot of object, called with args.
template <class Result, class... Args>
Result callSlot(const void* object, size_t slot, Args... args) {
    void* const* const table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<Result (*)(const void*, Args...)>(table[slot])(object, args...);
}

// The slot table of a host object laid out by hand, whose first word points at slots: in the form a
// compiler lays one out (offset to top and type information in front, so that a checked virtual call
// finds a type derived from the interface), the destructor's two entries first.
template <size_t N>
struct HandLaidTable {
    std::ptrdiff_t offsetToTop;
    const std::type_info* typeInfo;
    const void* slots[N];
};
