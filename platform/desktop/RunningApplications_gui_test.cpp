// The processes behind the stand-in Outlook's bus name, a second instance queued behind the first.
#include "platform/desktop/RunningApplications.h"

#include <gtest/gtest.h>

#include "tests/support/DesktopSession.h"

namespace platform::desktop {
namespace {

TEST(RunningApplicationsGuiTest, ListsTheOwnerThenTheQueue) {
    qdtest::DesktopSession desktop("RunningApplicationsGuiTest");
    ASSERT_TRUE(desktop.start()) << desktop.diagnostics();
    ASSERT_EQ(1, desktop.startStandIn()) << desktop.diagnostics();
    EXPECT_EQ((std::vector<pid_t>{desktop.standInPid(0), desktop.standInPid(1)}),
              RunningApplications::processesFor("com.microsoft.Outlook", nullptr));
    EXPECT_TRUE(RunningApplications::processesFor("com.example.NotRunning", nullptr).empty());
}

}  // namespace
}  // namespace platform::desktop
