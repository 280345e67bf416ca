// Test helpers of the JSON slab: blocks taken from one slab until it is full, each given back to
// the slab when dropped. Header-only: for test programs, never for the library.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "qdrt/json/JsonSlab.h"

namespace foundation::json::testing {

struct ReleaseToSlab {
    JsonSlab* slab;
    void operator()(uint64_t*) const noexcept { slab->release(); }
};

using Block = std::unique_ptr<uint64_t, ReleaseToSlab>;

// A block of the slab holding value.
inline Block take(JsonSlab& slab, uint64_t value) {
    return Block(new (slab.take(sizeof(uint64_t))) uint64_t(value), ReleaseToSlab{&slab});
}

// Takes blocks from one slab until it has no room left; the filler still holds the slab.
inline std::vector<Block> fill(JsonSlab& slab, uint64_t first) {
    std::vector<Block> blocks;
    while (slab.hasRoom()) {
        blocks.push_back(take(slab, first + blocks.size()));
    }
    return blocks;
}

}  // namespace foundation::json::testing
