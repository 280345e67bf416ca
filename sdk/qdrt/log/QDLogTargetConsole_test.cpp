/*
 * Checks that lines reach standard error, each with a newline, and that null prints nothing.
 */
#include "qdrt/log/QDLogTargetConsole.h"

#include <gtest/gtest.h>

namespace {

TEST(QDLogTargetConsole, WritesLinesToStandardError) {
    QDLogTargetConsole console;
    testing::internal::CaptureStderr();
    console.write("first");
    console.write(nullptr);
    console.write("second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\nsecond\n");
}

}  // namespace
