// Test helpers of the JSON slab: blocks taken from one slab until it is full. Header-only: for test
// programs, never for the library.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/json/JsonSlab.h"

namespace foundation::json::testing {

using Block = std::shared_ptr<uint64_t>;

// Takes blocks from one slab until it has no room left; the filler still holds the slab.
inline std::vector<Block> fill(JsonSlab& slab, uint64_t first) {
    std::vector<Block> blocks;
    while (slab.hasRoom()) {
        blocks.push_back(
            std::allocate_shared<uint64_t>(JsonSlabAllocator<uint64_t>(slab), first + blocks.size()));
    }
    return blocks;
}

}  // namespace foundation::json::testing
