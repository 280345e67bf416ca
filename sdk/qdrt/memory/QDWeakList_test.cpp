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
    EXPECT_TRUE(watched.expired());

    std::vector<int> visited;
    list.drain([&](int& value) {
        visited.push_back(value);
        // Visiting may add again: that entry waits for the next drain.
        if (value == 1) {
            list.add(third);
        }
    });
    EXPECT_EQ(visited, (std::vector<int>{1, 3}));

    visited.clear();
    list.drain([&](int& value) { visited.push_back(value); });
    EXPECT_EQ(visited, std::vector<int>{3});
    list.drain([&](int& value) { visited.push_back(value); });
    EXPECT_EQ(visited, std::vector<int>{3});
}

}  // namespace
