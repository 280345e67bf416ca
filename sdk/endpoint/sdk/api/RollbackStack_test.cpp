/*
 * Checks that RollbackStack runs its steps last pushed first when it leaves scope, and that it
 * skips empty functions given to the constructor or to push. It also checks that dismiss drops
 * earlier steps while steps pushed after it still run.
 */
#include "endpoint/sdk/api/RollbackStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace endpoint::sdk::api {
namespace {

TEST(RollbackStack, RunsTheStepsLastFirstUnlessDismissed) {
    std::vector<std::string> ran;
    {
        RollbackStack stack([&] { ran.push_back("first"); });
        stack.push(nullptr);
        stack.push([&] { ran.push_back("second"); });
        stack.push([&] { ran.push_back("third"); });
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"third", "second", "first"}));

    ran.clear();
    {
        RollbackStack stack(nullptr);
        stack.push([&] { ran.push_back("dismissed"); });
        stack.dismiss();
        stack.push([&] { ran.push_back("after the dismissal"); });
    }
    EXPECT_EQ(ran, std::vector<std::string>{"after the dismissal"});
}

}  // namespace
}  // namespace endpoint::sdk::api
