// Test peers that start helpers of their own (danted's connection workers, squid's authenticators)
// must not hold up their owner's stop when a helper outlives the program.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

namespace qdtest {
namespace {

TEST(ChildProcessTest, StopEndsHelpersThatOutliveTheProgram) {
    ChildProcess shell;
    // The helper ignores SIGTERM and keeps the shell's output open after the shell has gone.
    ASSERT_TRUE(shell.start("sh", {"-c", "(trap '' TERM; exec sleep 600) & echo ready; wait"}));
    ASSERT_TRUE(shell.waitForText("ready")) << shell.output();

    shell.stop();

    EXPECT_EQ(shell.wait(), -1);
}

}  // namespace
}  // namespace qdtest
