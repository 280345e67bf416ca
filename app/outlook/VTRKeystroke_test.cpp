/*
 * Checks that with an unreachable display both shortcut functions return false, each logging one
 * "No event source" line.
 */
#include "app/outlook/VTRKeystroke.h"

#include <gtest/gtest.h>

#include "app/core/AppLog.h"
#include "platform/desktop/testing/ScopedVariable.h"

namespace app::outlook {
namespace {

TEST(VTRKeystrokeTest, WithoutADisplayLogsNoEventSource) {
    // Points the display at a path that does not exist for the length of the test.
    const platform::desktop::testing::ScopedVariable display("DISPLAY", "unix:/nonexistent/display:0");
    core::AppLog::Capture log;
    EXPECT_FALSE(VTRKeystroke::sendControlAndKey(9));
    EXPECT_FALSE(VTRKeystroke::sendControlShiftAndKey(34));
    EXPECT_EQ((std::vector<std::string>{"No event source", "No event source"}), log.lines());
}

}  // namespace
}  // namespace app::outlook
