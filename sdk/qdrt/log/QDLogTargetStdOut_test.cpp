/*
 * Checks that lines reach standard output, each with a newline, and that null writes nothing.
 */
#include "qdrt/log/QDLogTargetStdOut.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(QDLogTargetStdOut, WritesLinesToStandardOutput) {
    QDLogTargetStdOut out;
    testing::internal::CaptureStdout();
    out.write("first");
    out.write(nullptr);
    out.write("second");
    // puts may leave output in stdout's buffer; flushing lets the capture see it.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\nsecond\n");
}

}  // namespace
