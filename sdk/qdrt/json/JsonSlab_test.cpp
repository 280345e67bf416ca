#include "qdrt/json/JsonSlab.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "qdrt/json/testing/JsonSlabTesting.h"

namespace foundation::json {
namespace {

using testing::Block;
using testing::fill;
using testing::take;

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
    Block early = take(*slab, 1);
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

}  // namespace
}  // namespace foundation::json
