// The element wrapper against the stand-in Outlook through the desktop's accessibility bus.
#include "app/outlook/VTRAXUIElement.h"

#include <signal.h>

#include "app/outlook/testing/OutlookDesktopTest.h"
#include "platform/desktop/WindowList.h"

namespace app::outlook {
namespace {

using platform::desktop::AxError;
using platform::desktop::AxRange;
using platform::desktop::AxValue;
using VTRAXUIElementGuiTest = testing::OutlookDesktopTest;

// The windows of the focus test, by title: an editor, another application's and Outlook's main window.
constexpr char kEditorTitle[] = "Review";
// Titles are matched exactly against the window list's titles when a window is activated.
constexpr char kOtherTitle[] = "Other App";
constexpr char kMainWindowTitle[] = "Calendar";

// Each VTRAXUIElement keeps the first value it reads. Only a wrapper obtained afresh through
// shown() sees a later change.
TEST_F(VTRAXUIElementGuiTest, CachesTheFirstReadUntilAFreshWrapper) {
    const unsigned editor = control->openEditor(kLayout, "hello world");
    ASSERT_NE(0u, editor);
    const VTRAXUIElementPtr body = shown(kBodyId);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(AxValue(std::string("AXTextArea")), body->role());
    ASSERT_EQ(AxValue(std::string("hello world")), body->valueString());
    // The body is changed from the Outlook side, not through the wrapper, so the cached value
    // cannot have been updated.
    control->setBody(editor, "changed");
    EXPECT_EQ(AxValue(std::string("hello world")), body->valueString());
    // shown() gives a new wrapper, whose first read comes from the element and so sees "changed".
    EXPECT_EQ(AxValue(std::string("changed")), shown(kBodyId)->valueString());

    // A text view has no children: an empty list, kept.
    ASSERT_TRUE(body->childs().has_value());
    EXPECT_TRUE(body->childs()->empty());
    // A second lookup confirms the editor window is found by its id with the window role.
    const VTRAXUIElementPtr window = shown(kEditorWindowId);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(AxValue(std::string("AXWindow")), window->role());
}

// The editor's selection is a (start, end) pair; AxRange is (location, length). Selecting 10 to 20
// reads as {10, 10}, and a range {5, 10} becomes 5 to 15.
TEST_F(VTRAXUIElementGuiTest, ACaretCollapsesASelectionAndARangeAddsOne) {
    const std::string text(150, 'x');
    const unsigned editor = control->openEditor(kLayout, text);
    const VTRAXUIElementPtr body = shown(kBodyId);
    ASSERT_NE(nullptr, body);

    control->setSelection(editor, 10, 20);
    // Selection is read live: this same wrapper later reads {120, 0}, not a cached range.
    EXPECT_EQ((AxRange{10, 10}), body->selectedTextRange());
    // A zero length gives a caret, so start and end are both 120.
    body->setSelectedTextRange(AxRange{120, 0});
    EXPECT_EQ((std::pair<int, int>{120, 120}), control->selection(editor));
    EXPECT_EQ((AxRange{120, 0}), body->selectedTextRange());

    body->setSelectedTextRange(AxRange{5, 10});
    EXPECT_EQ((std::pair<int, int>{5, 15}), control->selection(editor));
    body->setSelectedTextRange(AxRange{30, 2});
    EXPECT_EQ((std::pair<int, int>{30, 32}), control->selection(editor));
}

// Puts another application's window in front, then brings Outlook back twice: once by making its
// editor main and once by making Outlook frontmost.
TEST_F(VTRAXUIElementGuiTest, FrontmostAndMainWithAnotherApplicationInFront) {
    ASSERT_NE(0u, control->openEditor(kLayout, "body"));
    ASSERT_EQ(0, desktop.startOtherWindow({"--title", "Other App"})) << desktop.diagnostics();
    const VTRAXUIElementPtr app = outlook();
    const VTRAXUIElementPtr window = shown(kEditorWindowId);
    ASSERT_NE(nullptr, window);
    // Activation reaches the window manager asynchronously, so the change is polled for rather
    // than read once.
    EXPECT_TRUE(eventually([&] { return !app->frontmost(); }));
    EXPECT_FALSE(window->isMain());
    desktop.screenshot("other app in front");

    // Making the editor main makes Outlook frontmost at once, as the next line reads it without
    // waiting. The window's main state itself is only polled for.
    window->setIsMain(true);
    EXPECT_TRUE(app->frontmost());
    EXPECT_TRUE(eventually([&] { return window->isMain(); }));
    desktop.screenshot("editor main");

    // The second start is expected to report 1 where the first reported 0.
    ASSERT_EQ(1, desktop.startOtherWindow({"--title", "Other App"})) << desktop.diagnostics();
    EXPECT_TRUE(eventually([&] { return !app->frontmost(); }));
    // setFrontmost takes effect before it returns, as the following check does not poll.
    app->setFrontmost(true);
    EXPECT_TRUE(app->frontmost());
    desktop.screenshot("outlook frontmost");
}

// Focusing an element brings no window in front: the body is focused while its editor is the active
// window, and left alone while another application's window or Outlook's main window is.
TEST_F(VTRAXUIElementGuiTest, FocusesOnlyInTheActiveWindowAndBringsNoneInFront) {
    ASSERT_NE(0u, control->openEditor(kLayout, "body", kEditorTitle));
    ASSERT_EQ(0, desktop.startOtherWindow({"--title", kOtherTitle})) << desktop.diagnostics();
    const VTRAXUIElementPtr body = shown(kBodyId);
    ASSERT_NE(nullptr, body);
    // No log sink is passed to this window list.
    const platform::desktop::WindowList windows(nullptr);
    // Takes the first normal-layer window in the list as the one in front. It returns an empty
    // title if the list has none.
    const auto front = [&] {
        for (const platform::desktop::WindowInfo& window : windows.windows()) {
            if (window.layer == platform::desktop::WindowInfo::kNormalLayer) {
                return window.title;
            }
        }
        return std::string();
    };
    // Reads AXFocused through the client directly, bypassing the wrapper's cache, so each poll
    // sees the live state. A failed read counts as not focused.
    const auto focused = [&] {
        AxValue value;
        return client->copyAttributeValue(body->elementRef(), "AXFocused", value) == AxError::kSuccess &&
               value == AxValue(true);
    };
    // Cases run in order, so the editor is activated last and its body's focus is the state the
    // test ends in.
    const struct {
        const char* active;  // the title of the window active when the body is focused
        AxError result;
    } cases[] = {
        {kOtherTitle, AxError::kFailure},
        {kMainWindowTitle, AxError::kFailure},
        {kEditorTitle, AxError::kSuccess},
    };
    int moves = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        bool activated = false;
        for (const platform::desktop::WindowInfo& window : windows.windows()) {
            if (window.title == c.active) {
                // Activates every window with the title; activated ends true only if the last
                // match succeeded.
                activated = windows.activate(window.id);
            }
        }
        ASSERT_TRUE(activated);
        EXPECT_EQ(c.result, client->setAttributeValue(body->elementRef(), "AXFocused", true));
        // Moved, the main window reaches the window manager after any window the stand-in presented
        // before, and the move is answered once the window manager has put it there.
        control->moveWindow(0, 20 + ++moves, 20);
        EXPECT_EQ(c.active, windows.activeWindow().title);
        EXPECT_EQ(c.active, front());
        // Polls until the live focus matches the case: focused only where setting it succeeded.
        EXPECT_TRUE(eventually([&] { return focused() == (c.result == AxError::kSuccess); }));
    }
    desktop.screenshot("the editor active, its body focused");
}

// The two failures differ: a stopped process must answer a read with kCannotComplete rather than
// block, and a killed one must make reads fail and the element disappear from the tree.
TEST_F(VTRAXUIElementGuiTest, AGoneOrHungStandInGivesAnErrorNotAWait) {
    ASSERT_NE(0u, control->openEditor(kLayout, "body"));
    const VTRAXUIElementPtr body = shown(kBodyId);
    ASSERT_NE(nullptr, body);
    platform::desktop::AxValue value;

    // A second client on the same bus, with no log sink, so the stopped-process read goes through
    // a client of its own.
    platform::desktop::AtspiClient application(platform::desktop::AccessibilityBus(nullptr).address(),
                                               nullptr);
    ASSERT_EQ(0, ::kill(desktop.standInPid(), SIGSTOP));
    EXPECT_EQ(AxError::kCannotComplete, application.copyAttributeValue(body->elementRef(), "AXRole", value));
    // The process is resumed before it is killed.
    ASSERT_EQ(0, ::kill(desktop.standInPid(), SIGCONT));

    desktop.killStandIn();
    const AxError gone = client->copyAttributeValue(body->elementRef(), "AXValue", value);
    // Either error is accepted, as the read may find the element gone or the messaging failed;
    // codeOf prints the code on failure.
    EXPECT_TRUE(gone == AxError::kInvalidElement || gone == AxError::kCannotComplete) << codeOf(gone);
    // A search from the application no longer finds the body.
    EXPECT_EQ(nullptr, find(outlook(), kBodyId));
}

}  // namespace
}  // namespace app::outlook
