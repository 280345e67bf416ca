#include "qdrt/json/JsonSlab.h"

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace foundation::json {
namespace {

using Block = std::shared_ptr<uint64_t>;

// Takes blocks from one slab until it has no room left; the filler still holds the slab.
std::vector<Block> fill(JsonSlab& slab, uint64_t first) {
    std::vector<Block> blocks;
    while (slab.hasRoom()) {
        blocks.push_back(
            std::allocate_shared<uint64_t>(JsonSlabAllocator<uint64_t>(slab), first + blocks.size()));
    }
    return blocks;
}

// The sanitizer builds catch a slab freed while a block still lives in it, and one never freed.
TEST(JsonSlab, LivesUntilItsLastBlockIsReleased) {
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "released backwards" : "released in order");
        JsonSlab* slab = JsonSlab::create();
        std::vector<Block> blocks = fill(*slab, 100);
        ASSERT_GT(blocks.size(), 10u);
        slab->leave();
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(*blocks[i], 100 + i);
        }
        while (!blocks.empty()) {
            if (backwards) {
                blocks.pop_back();
            } else {
                blocks.erase(blocks.begin());
            }
        }
    }
}

TEST(JsonSlab, ReleasingEveryBlockKeepsTheSlabForItsFiller) {
    JsonSlab* slab = JsonSlab::create();
    Block early = std::allocate_shared<uint64_t>(JsonSlabAllocator<uint64_t>(*slab), 1);
    early.reset();
    // Still the filler's: further blocks come from the same memory.
    std::vector<Block> blocks = fill(*slab, 7);
    slab->leave();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(*blocks.back(), 7 + blocks.size() - 1);
}

TEST(JsonSlab, AnEmptySlabIsFreedWhenItsFillerLeaves) {
    JsonSlab::create()->leave();
}

TEST(JsonSlabConcurrency, BlocksAreReleasedOnOtherThreads) {
    std::vector<Block> first;
    std::vector<Block> second;
    for (int round = 0; round < 50; ++round) {
        JsonSlab* slab = JsonSlab::create();
        std::vector<Block> blocks = fill(*slab, 0);
        slab->leave();
        for (size_t i = 0; i < blocks.size(); ++i) {
            (i % 2 == 0 ? first : second).push_back(std::move(blocks[i]));
        }
    }
    // Both threads release blocks of the same slabs at once; whichever is last frees each slab.
    std::thread a([&first] { first.clear(); });
    std::thread b([&second] { second.clear(); });
    a.join();
    b.join();
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
}

}  // namespace
}  // namespace foundation::json
