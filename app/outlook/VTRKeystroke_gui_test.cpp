// Shortcuts as the stand-in Outlook receives them.
#include "app/outlook/VTRKeystroke.h"

#include "app/core/AppLog.h"
#include "app/outlook/testing/OutlookDesktopTest.h"

namespace app::outlook {
namespace {

using VTRKeystrokeGuiTest = testing::OutlookDesktopTest;

// The editor is made main and the key log cleared, so the log holds only the shortcuts below.
TEST_F(VTRKeystrokeGuiTest, PressesModifiersKeyAndReleasesInOrder) {
    ASSERT_NE(0u, control->openEditor(kLayout, "body"));
    const VTRAXUIElementPtr window = shown(kEditorWindowId);
    ASSERT_NE(nullptr, window);
    window->setIsMain(true);
    ASSERT_TRUE(eventually([&] { return window->isMain(); }));
    control->clearKeyLog();

    EXPECT_TRUE(VTRKeystroke::sendControlAndKey(9));
    // Command arrives as the left Control key. The key is pressed and released with Control held,
    // and the modifiers are released afterwards.
    EXPECT_EQ((std::vector<std::string>{"press Control_L none", "press v control", "release v control",
                                        "release Control_L control"}),
              control->keyLog(4));
    control->clearKeyLog();
    EXPECT_TRUE(VTRKeystroke::sendControlShiftAndKey(34));
    EXPECT_EQ((std::vector<std::string>{"press Control_L none", "press Shift_L control",
                                        "press I control+shift", "release I control+shift",
                                        "release Shift_L control+shift", "release Control_L control"}),
              control->keyLog(6));

    // Return is no letter or digit: logged, and nothing reaches the window before the next shortcut.
    control->clearKeyLog();
    core::AppLog::Capture log;
    // Code 36 is refused before any key goes out, so only the log line records it.
    EXPECT_FALSE(VTRKeystroke::sendKey(36, true, false));
    EXPECT_EQ((std::vector<std::string>{"Unknown key code 36: no key sent"}), log.lines());
    VTRKeystroke::sendControlAndKey(9);
    // The first entry after the clear belongs to the next shortcut, so the refused key left
    // nothing in the window's log.
    EXPECT_EQ("press Control_L none", control->keyLog(4).front());
}

}  // namespace
}  // namespace app::outlook
