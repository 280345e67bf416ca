// The element wrapper against the stand-in Outlook through the desktop's accessibility bus.
#include "app/outlook/VTRAXUIElement.h"

#include <signal.h>

#include "app/outlook/testing/OutlookDesktopTest.h"

namespace app::outlook {
namespace {

using platform::desktop::AxError;
using platform::desktop::AxRange;
using platform::desktop::AxValue;
using VTRAXUIElementGuiTest = testing::OutlookDesktopTest;

TEST_F(VTRAXUIElementGuiTest, CachesTheFirstReadUntilAFreshWrapper) {
    const unsigned editor = control->openEditor(kLayout, "hello world");
    ASSERT_NE(0u, editor);
    const VTRAXUIElementPtr body = shown(kBodyId);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(AxValue(std::string("AXTextArea")), body->role());
    ASSERT_EQ(AxValue(std::string("hello world")), body->valueString());
    control->setBody(editor, "changed");
    EXPECT_EQ(AxValue(std::string("hello world")), body->valueString());
    EXPECT_EQ(AxValue(std::string("changed")), shown(kBodyId)->valueString());

    // A text view has no children: an empty list, kept.
    ASSERT_TRUE(body->childs().has_value());
    EXPECT_TRUE(body->childs()->empty());
    const VTRAXUIElementPtr window = shown(kEditorWindowId);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(AxValue(std::string("AXWindow")), window->role());
}

TEST_F(VTRAXUIElementGuiTest, ACaretCollapsesASelectionAndARangeAddsOne) {
    const std::string text(150, 'x');
    const unsigned editor = control->openEditor(kLayout, text);
    const VTRAXUIElementPtr body = shown(kBodyId);
    ASSERT_NE(nullptr, body);

    control->setSelection(editor, 10, 20);
    EXPECT_EQ((AxRange{10, 10}), body->selectedTextRange());
    body->setSelectedTextRange(AxRange{120, 0});
    EXPECT_EQ((std::pair<int, int>{120, 120}), control->selection(editor));
    EXPECT_EQ((AxRange{120, 0}), body->selectedTextRange());

    body->setSelectedTextRange(AxRange{5, 10});
    EXPECT_EQ((std::pair<int, int>{5, 15}), control->selection(editor));
    body->setSelectedTextRange(AxRange{30, 2});
    EXPECT_EQ((std::pair<int, int>{30, 32}), control->selection(editor));
}

TEST_F(VTRAXUIElementGuiTest, FrontmostAndMainWithAnotherApplicationInFront) {
    ASSERT_NE(0u, control->openEditor(kLayout, "body"));
    ASSERT_EQ(0, desktop.startOtherWindow({"--title", "Other App"})) << desktop.diagnostics();
    const VTRAXUIElementPtr app = outlook();
    const VTRAXUIElementPtr window = shown(kEditorWindowId);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(eventually([&] { return !app->frontmost(); }));
    EXPECT_FALSE(window->isMain());
    desktop.screenshot("other app in front");

    window->setIsMain(true);
    EXPECT_TRUE(app->frontmost());
    EXPECT_TRUE(eventually([&] { return window->isMain(); }));
    desktop.screenshot("editor main");

    ASSERT_EQ(1, desktop.startOtherWindow({"--title", "Other App"})) << desktop.diagnostics();
    EXPECT_TRUE(eventually([&] { return !app->frontmost(); }));
    app->setFrontmost(true);
    EXPECT_TRUE(app->frontmost());
    desktop.screenshot("outlook frontmost");
}

TEST_F(VTRAXUIElementGuiTest, AGoneOrHungStandInGivesAnErrorNotAWait) {
    ASSERT_NE(0u, control->openEditor(kLayout, "body"));
    const VTRAXUIElementPtr body = shown(kBodyId);
    ASSERT_NE(nullptr, body);
    platform::desktop::AxValue value;

    platform::desktop::AtspiClient application(platform::desktop::AccessibilityBus(nullptr).address(),
                                               nullptr);
    ASSERT_EQ(0, ::kill(desktop.standInPid(), SIGSTOP));
    EXPECT_EQ(AxError::kCannotComplete, application.copyAttributeValue(body->elementRef(), "AXRole", value));
    ASSERT_EQ(0, ::kill(desktop.standInPid(), SIGCONT));

    desktop.killStandIn();
    const AxError gone = client->copyAttributeValue(body->elementRef(), "AXValue", value);
    EXPECT_TRUE(gone == AxError::kInvalidElement || gone == AxError::kCannotComplete) << codeOf(gone);
    EXPECT_EQ(nullptr, find(outlook(), kBodyId));
}

}  // namespace
}  // namespace app::outlook
