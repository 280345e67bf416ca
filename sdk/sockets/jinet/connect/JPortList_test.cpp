/*
 * Checks isPortSubset and isSamePortSet on a table of port lists, where neither answer may change
 * with order or repeated ports. An empty list is a subset of any list, and sameness is checked
 * both ways round.
 */
#include "sockets/jinet/connect/JPortList.h"

#include <gtest/gtest.h>

namespace sockets::jinet {
namespace {

TEST(JPortList, SubsetAndSameSetIgnoreOrderAndRepetitions) {
    const struct {
        TPortList a;
        TPortList b;
        bool subset;
        bool same;
    } cases[] = {
        {{80, 443}, {443, 80, 80}, true, true},
        {{80}, {80, 443}, true, false},
        {{80, 443}, {80}, false, false},
        {{}, {80}, true, false},
        {{}, {}, true, true},
        {{8080}, {80, 443}, false, false},
        {{443, 443}, {443}, true, true},
    };
    for (const auto& c : cases) {
        // Both lists are printed, so a failing row names itself.
        SCOPED_TRACE(::testing::PrintToString(c.a) + " " + ::testing::PrintToString(c.b));
        EXPECT_EQ(isPortSubset(c.a, c.b), c.subset);
        EXPECT_EQ(isSamePortSet(c.a, c.b), c.same);
        EXPECT_EQ(isSamePortSet(c.b, c.a), c.same);
    }
}

}  // namespace
}  // namespace sockets::jinet
