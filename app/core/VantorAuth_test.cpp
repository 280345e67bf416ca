/*
 * Checks the library's start and stop. A first initialize succeeds silently, and a second while it
 * runs fails with the logged code 2035. After terminate it starts again.
 */
#include "app/core/VantorAuth.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/core/AppLog.h"
#include "platform/testing/FakeTree.h"

namespace app::core {
namespace {

// The library's own settings go to a folder of the test.
TEST(VantorAuthTest, AnswersYesSilentlyOnceAndNoWithTheCodeWhileRunning) {
    platform::testing::FakeTree settings;
    // The library's own settings go under the fake tree for the test, and the variable is unset at
    // the end.
    setenv("XDG_CONFIG_HOME", settings.root().c_str(), 1);
    AppLog::Capture capture;

    EXPECT_TRUE(VantorAuth::initialize("0123456789abcdefABCDEF0123456789"));
    EXPECT_TRUE(capture.lines().empty());

    EXPECT_FALSE(VantorAuth::initialize("0123456789abcdefABCDEF0123456789"));
    EXPECT_EQ(std::vector<std::string>{"ERROR: Failed to initialize Vantor API Auth runtime: 2035"},
              capture.lines());

    VantorAuth::terminate();
    EXPECT_TRUE(VantorAuth::initialize("0123456789abcdefABCDEF0123456789"))
        << "terminate stopped the library";
    VantorAuth::terminate();
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace app::core
