/*
 * Exercises QDDeferredOnThread with string items that are recorded into one shared list. It covers
 * nested scopes, the order in which items run, holds, and that an open scope belongs to its own
 * thread only.
 */
#include "qdrt/threads/QDDeferredOnThread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A function-local static, so every Record call appends to the one list that each test clears
// first.
std::vector<std::string>& ran() {
    static std::vector<std::string> items;
    return items;
}

struct Record {
    void operator()(const std::string& item) const { ran().push_back(item); }
};

using Deferral = QDDeferredOnThread<std::string, Record>;

TEST(QDDeferredOnThreadTest, TheOutermostScopeRunsWhatItsScopesHeldInOrder) {
    ran().clear();
    EXPECT_FALSE(Deferral::isOpen());
    {
        const Deferral::Scope outer;
        Deferral::hold("first");
        {
            const Deferral::Scope inner;
            Deferral::hold("second");
        }
        // The inner scope's end ran nothing, because the outer scope still keeps the depth above
        // zero.
        EXPECT_TRUE(ran().empty());
        EXPECT_TRUE(Deferral::holds([](const std::string& item) { return item == "second"; }));
        EXPECT_FALSE(Deferral::holds([](const std::string& item) { return item == "third"; }));
    }
    // The outer scope ran both items in the order they were held, then freed the list.
    EXPECT_EQ(ran(), (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(Deferral::isOpen());

    // The next scope starts with nothing held.
    ran().clear();
    {
        const Deferral::Scope next;
        // The outer scope reset held_ to null, so holds answers false.
        EXPECT_FALSE(Deferral::holds([](const std::string&) { return true; }));
    }
    EXPECT_TRUE(ran().empty());
}

TEST(QDDeferredOnThreadTest, AScopeHoldsBackOnlyItsOwnThreadsItems) {
    ran().clear();
    const Deferral::Scope scope;
    bool openElsewhere = true;
    // depth_ is thread-local, so the new thread sees depth zero while this thread's scope is open.
    std::thread([&openElsewhere] { openElsewhere = Deferral::isOpen(); }).join();
    EXPECT_FALSE(openElsewhere);
    EXPECT_TRUE(Deferral::isOpen());
}

}  // namespace
