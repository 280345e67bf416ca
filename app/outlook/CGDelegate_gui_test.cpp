// The window list against openbox, the stand-in Outlook and foreign windows.
#include "app/outlook/CGDelegate.h"

#include <algorithm>

#include "app/outlook/testing/OutlookDesktopTest.h"

namespace app::outlook {
namespace {

using platform::desktop::WindowInfo;
using CGDelegateGuiTest = testing::OutlookDesktopTest;

// The index of the first window with the title; -1 when none.
long indexOf(const std::vector<WindowInfo>& windows, const std::string& title) {
    // Titles are compared exactly, and the first match wins if two windows share one.
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&](const WindowInfo& window) { return window.title == title; });
    // The iterator distance is the index, which is the window's place counted from the front.
    return found == windows.end() ? -1 : found - windows.begin();
}

// Opens an editor window, then three other windows: a plain one, one kept above the others, and a
// dock.
TEST_F(CGDelegateGuiTest, ListsWindowsFrontToBackWithTheirLayers) {
    ASSERT_NE(0u, control->openEditor(kLayout, "body", "Weekly review"));
    // Each return value is the window's index in start order, used below to look up its pid.
    ASSERT_EQ(0, desktop.startOtherWindow({"--title", "Other App"})) << desktop.diagnostics();
    ASSERT_EQ(1, desktop.startOtherWindow({"--title", "Kept Above", "--above"})) << desktop.diagnostics();
    ASSERT_EQ(2, desktop.startOtherWindow({"--title", "Dock", "--dock"})) << desktop.diagnostics();
    desktop.screenshot("windows");

    const std::vector<WindowInfo> windows = CGDelegate::WindowListCopyWindowInfo();
    const long editor = indexOf(windows, "Weekly review");
    const long other = indexOf(windows, "Other App");
    const long above = indexOf(windows, "Kept Above");
    const long dock = indexOf(windows, "Dock");
    ASSERT_GE(editor, 0);
    ASSERT_GE(other, 0);
    ASSERT_GE(above, 0);
    ASSERT_GE(dock, 0);
    // A smaller index is nearer the front: the kept-above window and the dock precede the plain
    // window, which was started after the editor and so precedes it.
    EXPECT_LT(above, other);
    EXPECT_LT(dock, other);
    EXPECT_LT(other, editor);

    EXPECT_EQ(WindowInfo::kAboveLayer, windows[above].layer);
    EXPECT_EQ(WindowInfo::kDockLayer, windows[dock].layer);
    EXPECT_EQ(WindowInfo::kNormalLayer, windows[other].layer);
    EXPECT_EQ(WindowInfo::kNormalLayer, windows[editor].layer);
    // The owner name is the window class, so the editor reports its application's class rather
    // than its title.
    EXPECT_EQ("Microsoft Outlook", windows[editor].ownerName);
    EXPECT_EQ(desktop.standInPid(), windows[editor].pid);
    EXPECT_EQ("Other App", windows[other].ownerName);
    EXPECT_EQ(desktop.otherWindowPid(0), windows[other].pid);
    EXPECT_GT(windows[editor].width, 0);
    EXPECT_GT(windows[editor].height, 0);
}

}  // namespace
}  // namespace app::outlook
