/*
 * Checks Collection's reference counting: storing, replacing and handing out items, and releasing
 * all of them when the collection goes.
 */
#include "endpoint/sdk/api/types/Collection.h"

#include <gtest/gtest.h>

#include "endpoint/sdk/api/types/testing/CountedNode.h"

namespace endpoint::sdk::api::types {
namespace {

using testing::CountedNode;
using testing::Counts;

TEST(Collection, HandsOutItsItemsAndReleasesThemWithItself) {
    Counts first;
    Counts second;
    CountedNode* const firstNode = makeRetained<CountedNode>(first);
    CountedNode* const secondNode = makeRetained<CountedNode>(second);
    auto* collection = makeRetained<Collection<CountedNode>>(3);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->count(), 3u);

    // firstNode is stored twice, then its second place is replaced. It keeps the test's reference
    // plus place 0's, which makes 2.
    EXPECT_EQ(collection->setItem(0, firstNode), 2000u);
    EXPECT_EQ(collection->setItem(1, firstNode), 2000u);
    EXPECT_EQ(collection->setItem(1, secondNode), 2000u);  // replaces, releasing the first node once
    // Index 3 equals count(), so it is refused and no reference is taken.
    EXPECT_EQ(collection->setItem(3, firstNode), 2016u);
    EXPECT_EQ(first.references(), 2);
    // From here the collection holds the only references to both nodes.
    firstNode->release();
    secondNode->release();

    // Presetting item shows that getItem clears it on a bad index.
    CountedNode* item = secondNode;
    EXPECT_EQ(collection->getItem(3, item), 2016u);
    EXPECT_EQ(item, nullptr);

    item = secondNode;
    // A place never set reads as success with a null item.
    EXPECT_EQ(collection->getItem(2, item), 2000u);
    EXPECT_EQ(item, nullptr);

    EXPECT_EQ(collection->getItem(0, item), 2000u);
    EXPECT_EQ(item, firstNode);
    // getItem adds the caller's reference to the collection's own.
    EXPECT_EQ(first.references(), 2);
    item->release();

    // Dropping the last reference to the collection releases every stored item, which destroys
    // both nodes.
    EXPECT_EQ(collection->release(), 0u);
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_EQ(second.destroyed, 1);
}

}  // namespace
}  // namespace endpoint::sdk::api::types
