// The desktop session of the Outlook automation's tests: it brings up the window manager and the
// stand-in Outlook, a second instance queued behind the first and a foreign window, keeps a screenshot,
// and leaves no process of them behind.
#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace {

// Whether a process group still has a member.
bool groupLives(pid_t group) {
    return ::kill(-group, 0) == 0 || errno != ESRCH;
}

TEST(DesktopSessionTest, StartsEverythingAndStopsItAll) {
    std::vector<pid_t> groups;
    {
        qdtest::DesktopSession desktop("DesktopSessionTest");
        ASSERT_TRUE(desktop.start()) << desktop.diagnostics();
        ASSERT_EQ(desktop.startStandIn(), 1) << desktop.diagnostics();
        ASSERT_EQ(desktop.startOtherWindow({"--above"}), 0) << desktop.diagnostics();

        EXPECT_EQ(desktop.standInBusName(0).rfind(':', 0), 0u) << desktop.standInBusName(0);
        EXPECT_EQ(desktop.standInBusName(1).rfind(':', 0), 0u) << desktop.standInBusName(1);
        EXPECT_NE(desktop.standInBusName(0), desktop.standInBusName(1));
        groups = {desktop.windowManagerPid(), desktop.standInPid(0), desktop.standInPid(1),
                  desktop.otherWindowPid(0)};
        for (pid_t group : groups) {
            EXPECT_GT(group, 0);
            EXPECT_TRUE(groupLives(group)) << group;
        }

        ASSERT_TRUE(desktop.screenshot("all started"));
        const auto picture = std::filesystem::path("screenshots/DesktopSessionTest/01-all_started.png");
        ASSERT_TRUE(std::filesystem::exists(picture));
        EXPECT_GT(std::filesystem::file_size(picture), 0u);
    }
    for (pid_t group : groups) {
        EXPECT_FALSE(groupLives(group)) << group;
    }
}

TEST(DesktopSessionTest, StopsAStoppedStandInAndOneThatIsGone) {
    std::vector<pid_t> groups;
    {
        qdtest::DesktopSession desktop("DesktopSessionTest.Stopped");
        ASSERT_TRUE(desktop.start()) << desktop.diagnostics();
        ASSERT_EQ(desktop.startStandIn(), 1) << desktop.diagnostics();
        groups = {desktop.windowManagerPid(), desktop.standInPid(0), desktop.standInPid(1)};
        // As a test does to see the application time out on a hung Outlook.
        ASSERT_EQ(::kill(desktop.standInPid(0), SIGSTOP), 0);
        desktop.killStandIn(1);
        EXPECT_EQ(desktop.standInPid(1), -1);
        EXPECT_FALSE(groupLives(groups[2]));
    }
    for (pid_t group : groups) {
        EXPECT_FALSE(groupLives(group)) << group;
    }
}

TEST(DesktopSessionTest, AStandInThatCannotStartFailsAtOnce) {
    qdtest::DesktopSession desktop("DesktopSessionTest.BadOption");
    EXPECT_FALSE(desktop.start({"--window-order", "sideways"}));
    EXPECT_NE(desktop.diagnostics().find("--window-order"), std::string::npos) << desktop.diagnostics();
}

}  // namespace
