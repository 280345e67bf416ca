#include "qdrt/json/JsonSlab.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qdrt/json/testing/JsonSlabTesting.h"

namespace foundation::json {
namespace {

using testing::Block;
using testing::fill;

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
