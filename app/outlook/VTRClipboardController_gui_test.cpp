// The clipboard and Command+V against the stand-in Outlook: what it pastes is what was put there.
#include "app/outlook/VTRClipboardController.h"

#include <algorithm>

#include "app/outlook/VTRKeystroke.h"
#include "app/outlook/testing/OutlookDesktopTest.h"

namespace app::outlook {
namespace {

using platform::desktop::AxRange;
using VTRClipboardControllerGuiTest = testing::OutlookDesktopTest;

// The V key in the key codes VTRKeystroke takes.
constexpr int kKeyV = 9;

// Pastes each case into an empty editor body and compares what Outlook received, and then the
// body, with the expected text.
TEST_F(VTRClipboardControllerGuiTest, PastedTextIsTheTextPutOnTheClipboard) {
    const unsigned editor = control->openEditor(kLayout, "");
    const VTRAXUIElementPtr window = shown(kEditorWindowId);
    const VTRAXUIElementPtr body = shown(kBodyId);
    ASSERT_NE(nullptr, window);
    ASSERT_NE(nullptr, body);
    // Keys go to the front window, so the editor is made main and waited for before any shortcut.
    window->setIsMain(true);
    ASSERT_TRUE(eventually([&] { return window->isMain(); }));

    const struct {
        // Each case is labelled by name in the trace.
        const char* name;
        std::string text;
        std::string pasted;
    } cases[] = {
        {"empty", "", ""},
        {"braces", "{a} \\b", "{a} \\b"},
        {"e acute", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"euro",
         "\xE2\x82\xAC"
         "5",
         "\xE2\x82\xAC"
         "5"},
        {"emoji", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {"CRLF", "one\r\ntwo", "one\ntwo"},
    };
    unsigned pastes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Before each paste the body is emptied, focused and given a caret at 0, so the body
        // afterwards holds only the paste.
        control->setBody(editor, "");
        body->setFocused(true);
        body->setSelectedTextRange(AxRange{0, 0});
        ASSERT_TRUE(VTRClipboardController::setClipboard(c.text));
        VTRKeystroke::sendControlAndKey(kKeyV);
        // waitForPastes counts every paste so far, so ++pastes is the total expected after this
        // case.
        EXPECT_EQ(c.pasted, control->waitForPastes(editor, ++pastes));
        EXPECT_EQ(c.pasted, control->body(editor));
    }
    desktop.screenshot("pasted");

    std::vector<std::string> targets = control->clipboardTargets();
    // Sorted so the comparison does not depend on the order the targets are listed in.
    std::sort(targets.begin(), targets.end());
    // The clipboard offers only text/rtf besides the two standard targets.
    EXPECT_EQ((std::vector<std::string>{"TARGETS", "TIMESTAMP", "text/rtf"}), targets);
}

}  // namespace
}  // namespace app::outlook
