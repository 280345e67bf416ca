/*
 * Tests RefPtr's reference handling against CountedNode, whose Counts record retains, releases and
 * destruction. Each case runs on two fresh Counts and lets every RefPtr leave scope. The totals
 * are then compared, so a missed or extra retain or release shows as a mismatch.
 */
#include <vantor/types/RefPtr.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "endpoint/sdk/api/types/testing/CountedNode.h"

namespace endpoint::sdk::api::types {
namespace {

using testing::CountedNode;
using testing::Counts;
using vantor::types::RefPtr;

// A node as a factory hands it out: one reference for the caller.
CountedNode* make(Counts& counts) {
    // The retain inside makeRetained counts, so a new node starts at 1 retain.
    return makeRetained<CountedNode>(counts);
}

// Totals after a case has ended; destroyed is 1 once the node has been deleted.
struct ExpectedCounts {
    int retains;
    int releases;
    int destroyed;
};

struct RefPtrCase {
    const char* name;
    // Works on the nodes through RefPtrs that all go out of scope before it returns.
    std::function<void(Counts& first, Counts& second)> run;
    ExpectedCounts first;
    ExpectedCounts second;
};

TEST(RefPtr, DefaultIsEmpty) {
    RefPtr<CountedNode> p;
    EXPECT_TRUE(!p);
    EXPECT_EQ(p.get(), nullptr);
}

TEST(RefPtr, HoldsAndReleasesReferences) {
    const RefPtrCase cases[] = {
        {"ref takes the factory's reference over",
         [](Counts& first, Counts&) {
             RefPtr<CountedNode> p;
             // ref() exposes the held pointer for writing, so the factory's reference is adopted
             // without a retain: 1 retain, then 1 release when p leaves scope.
             p.ref() = make(first);
             EXPECT_FALSE(!p);
             EXPECT_EQ(first.references(), 1);
         },
         {1, 1, 1},
         {0, 0, 0}},
        {"reset with a pointer retains it, reset without one releases it",
         [](Counts& first, Counts&) {
             CountedNode* node = make(first);
             RefPtr<CountedNode> p;
             // reset with a pointer retains it (count 1 to 2). reset() then drops to 1, and the
             // closing node->release() makes 2 releases and deletes the node.
             p.reset(node);
             EXPECT_EQ(first.references(), 2);
             p.reset();
             EXPECT_TRUE(!p);
             EXPECT_EQ(first.references(), 1);
             node->release();
         },
         {2, 2, 1},
         {0, 0, 0}},
        {"assigning the pointer to itself does nothing",
         [](Counts& first, Counts&) {
             RefPtr<CountedNode> p;
             p.ref() = make(first);
             RefPtr<CountedNode>& same = p;
             // Self-assignment neither retains nor releases, so the totals stay at 1 and 1.
             p = same;
             EXPECT_EQ(first.references(), 1);
         },
         {1, 1, 1},
         {0, 0, 0}},
        {"assigning a pointer to the same object leaves the count",
         [](Counts& first, Counts&) {
             RefPtr<CountedNode> p;
             p.ref() = make(first);
             RefPtr<CountedNode> q;
             // q = p retains (count 2). p = q then retains and releases the same object, so the
             // totals come to 3 retains and 3 releases while the count stays 2.
             q = p;
             p = q;
             EXPECT_EQ(first.references(), 2);
         },
         {3, 3, 1},
         {0, 0, 0}},
        {"assignment releases the object held before",
         [](Counts& first, Counts& second) {
             RefPtr<CountedNode> p;
             p.ref() = make(first);
             RefPtr<CountedNode> q;
             q.ref() = make(second);
             // The first node loses its only reference and is deleted; the second is retained to
             // 2.
             p = q;
             EXPECT_EQ(first.destroyed, 1);
             EXPECT_EQ(second.references(), 2);
         },
         {1, 1, 1},
         {2, 2, 1}},
        {"a copy holds a reference of its own",
         [](Counts& first, Counts&) {
             RefPtr<CountedNode> p;
             p.ref() = make(first);
             {
                 // The copy retains on construction and releases when it leaves the inner scope.
                 RefPtr<CountedNode> copy(p);
                 EXPECT_EQ(first.references(), 2);
             }
             EXPECT_EQ(first.references(), 1);
             EXPECT_EQ(first.destroyed, 0);
         },
         {2, 2, 1},
         {0, 0, 0}},
        {"a move takes the reference over",
         [](Counts& first, Counts& second) {
             RefPtr<CountedNode> p;
             p.ref() = make(first);
             // A move hands over the pointer without a retain and empties the source.
             RefPtr<CountedNode> moved(std::move(p));
             EXPECT_TRUE(!p);
             EXPECT_EQ(first.references(), 1);
             RefPtr<CountedNode> q;
             q.ref() = make(second);
             // Move-assigning releases the node q held (the second, now deleted) and adds no
             // retain to the first, so both end at 1 and 1.
             q = std::move(moved);
             EXPECT_TRUE(!moved);
             EXPECT_EQ(second.destroyed, 1);
             EXPECT_EQ(first.references(), 1);
         },
         {1, 1, 1},
         {1, 1, 1}},
        {"an object kept alive only by the old one survives assignment",
         [](Counts& first, Counts& second) {
             RefPtr<CountedNode> p;
             p.ref() = make(first);
             p->child.ref() = make(second);
             // The child must be retained before the old node goes: deleting the first node
             // releases its child member, and without that retain the second node would hit 0 and
             // be deleted. Its totals: make 1, assignment 2, then parent release and scope release
             // 2.
             p = p->child;
             EXPECT_EQ(first.destroyed, 1);
             EXPECT_EQ(second.destroyed, 0);
             EXPECT_EQ(second.references(), 1);
         },
         {1, 1, 1},
         {2, 2, 1}},
        {"an object kept alive only by the old one survives reset",
         [](Counts& first, Counts& second) {
             RefPtr<CountedNode> p;
             p.ref() = make(first);
             p->child.ref() = make(second);
             // Same order for reset: the new pointer is retained before the old node, and with it
             // the child member, is released.
             p.reset(p->child.get());
             EXPECT_EQ(first.destroyed, 1);
             EXPECT_EQ(second.references(), 1);
         },
         {1, 1, 1},
         {2, 2, 1}},
    };
    for (const RefPtrCase& c : cases) {
        SCOPED_TRACE(c.name);
        Counts first;
        Counts second;
        c.run(first, second);
        EXPECT_EQ(first.retains, c.first.retains);
        EXPECT_EQ(first.releases, c.first.releases);
        EXPECT_EQ(first.destroyed, c.first.destroyed);
        EXPECT_EQ(second.retains, c.second.retains);
        EXPECT_EQ(second.releases, c.second.releases);
        EXPECT_EQ(second.destroyed, c.second.destroyed);
    }
}

}  // namespace
}  // namespace endpoint::sdk::api::types
