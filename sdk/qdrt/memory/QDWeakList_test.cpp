/*
 * Checks that QDWeakList holds its entries without owning them. drain visits each entry still
 * alive, in the order added, and empties the list. addIf admits an entry only when its condition
 * answers true. takeAlive then returns the live ones as shared pointers and empties the list.
 */
#include "qdrt/memory/QDWeakList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(QDWeakList, DrainVisitsTheLiveObjectsInTheirOrderOnceAndKeepsNoneAlive) {
    QDWeakList<int> list;
    auto first = std::make_shared<int>(1);
    auto gone = std::make_shared<int>(2);
    auto third = std::make_shared<int>(3);
    list.add(first);
    list.add(gone);
    list.add(third);
    const std::weak_ptr<int> watched = gone;
    gone.reset();
    // The list held gone without keeping it alive, so resetting the only shared pointer expires
    // it.
    EXPECT_TRUE(watched.expired());

    std::vector<int> visited;
    list.drain([&](int& value) {
        visited.push_back(value);
        // Visiting may add again: that entry waits for the next drain.
        if (value == 1) {
            list.add(third);
        }
    });
    // The expired entry is skipped, and third is visited once in this drain even though it was
    // added again while the drain ran.
    EXPECT_EQ(visited, (std::vector<int>{1, 3}));

    visited.clear();
    list.drain([&](int& value) { visited.push_back(value); });
    EXPECT_EQ(visited, std::vector<int>{3});
    // The second drain left nothing behind, so this one visits nothing and visited stays as it
    // was.
    list.drain([&](int& value) { visited.push_back(value); });
    EXPECT_EQ(visited, std::vector<int>{3});
}

TEST(QDWeakList, AddIfRemembersWhatItAdmitsAndTakeAliveHandsTheLiveOnesOver) {
    QDWeakList<int> list;
    const auto admitted = std::make_shared<int>(1);
    const auto refused = std::make_shared<int>(2);
    auto gone = std::make_shared<int>(3);
    EXPECT_TRUE(list.addIf(admitted, [] { return true; }));
    // A false condition refuses the entry, and the call answers false.
    EXPECT_FALSE(list.addIf(refused, [] { return false; }));
    EXPECT_TRUE(list.addIf(gone, [] { return true; }));
    gone.reset();

    const std::vector<std::shared_ptr<int>> alive = list.takeAlive();
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(alive[0], admitted);
    // takeAlive emptied the list, so a second call finds nothing.
    EXPECT_TRUE(list.takeAlive().empty());
}

}  // namespace
