// Finding and reading the stand-in Outlook's event windows through the desktop's accessibility bus.
#include "app/outlook/VTROutlookEventWindowController.h"
#include "platform/mainloop/ManualMainLoop.h"

#include <signal.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "app/core/AppLog.h"
#include "app/outlook/CGDelegate.h"
#include "app/outlook/testing/OutlookDesktopTest.h"
#include "app/outlook/testing/VTROutlookEventWindowControllerTestPeer.h"
#include "platform/desktop/WindowList.h"
#include "platform/desktop/testing/OtherXClient.h"

namespace app::outlook {
namespace {

using platform::desktop::AccessibleClient;
using platform::desktop::AxElement;
using platform::desktop::AxError;
using platform::desktop::AxValue;
using platform::desktop::WindowInfo;
using platform::desktop::testing::OtherXClient;
using platform::desktop::testing::StandInControl;
using Fields = StandInControl::Fields;
using Date = VTROutlookEvent::Date;

// Far ahead, so that the record hands the dates out as stored, and on a whole minute, the pickers' step.
constexpr int64_t kStart = 1900000020;
constexpr int64_t kEnd = kStart + 3600;

// One editor of each layout, each with another body form and ribbon.
struct LayoutCase {
    int code;
    const char* logName;
    const char* bodyForm;
    bool editSeries;
    bool allDay;
};
constexpr LayoutCase kLayouts[] = {
    {1, "2011", "body", true, false},     {2, "2016", "layout", false, true},
    {3, "2016_14", "web", false, false},  {4, "2016_15", "web-group", true, false},
    {5, "2016_17", "body", false, false}, {6, "2016_18", "layout", false, false},
    {7, "16.10", "web", true, false},     {8, "16.18", "web-group", false, true},
    {9, "16.19", "body", false, false},   {10, "16.27", "layout", true, false},
};

Fields fullFields(const LayoutCase& layout, bool alternates) {
    return {
        {"subject", "Review " + std::to_string(layout.code)},
        {"location", std::string("Room 4")},
        {"start", kStart},
        {"end", kEnd},
        {"all_day", int64_t{layout.allDay ? 1 : 0}},
        {"recurrence", true},
        {"edit_series", layout.editSeries},
        {"body", std::string("Agenda\nNotes")},
        {"body_form", std::string(layout.bodyForm)},
        {"alternates", alternates},
    };
}

bool isTextBody(const LayoutCase& layout) {
    return std::string(layout.bodyForm) == "body" || std::string(layout.bodyForm) == "layout";
}

// Forwards to another client and stops the process with SIGSTOP before its call number stopAt, as an
// application that hangs in the middle of a read.
class StoppingClient : public AccessibleClient {
public:
    StoppingClient(std::shared_ptr<AccessibleClient> inner, pid_t pid, size_t stopAt)
        : inner_(std::move(inner)), pid_(pid), stopAt_(stopAt) {}

    AxElement applicationElement(pid_t pid) override { return inner_->applicationElement(pid); }
    AxError copyAttributeValue(const AxElement& element, const std::string& attribute,
                               AxValue& out) override {
        count();
        return inner_->copyAttributeValue(element, attribute, out);
    }
    AxError copyAttributeValues(const AxElement& element, const std::string& attribute, size_t index,
                                size_t maxValues, std::vector<AxElement>& out) override {
        count();
        return inner_->copyAttributeValues(element, attribute, index, maxValues, out);
    }
    AxError isAttributeSettable(const AxElement& element, const std::string& attribute,
                                bool& settable) override {
        count();
        return inner_->isAttributeSettable(element, attribute, settable);
    }
    AxError setAttributeValue(const AxElement& element, const std::string& attribute,
                              const AxValue& value) override {
        count();
        return inner_->setAttributeValue(element, attribute, value);
    }
    AxError performAction(const AxElement& element, const std::string& action) override {
        count();
        return inner_->performAction(element, action);
    }

private:
    void count() {
        if (++calls_ == stopAt_) {
            ASSERT_EQ(0, ::kill(pid_, SIGSTOP));
        }
    }

    std::shared_ptr<AccessibleClient> inner_;
    pid_t pid_;
    size_t stopAt_;
    size_t calls_ = 0;
};

class VTROutlookEventWindowControllerGuiTest : public testing::OutlookDesktopTest {
protected:
    // Raises the editor of the stand-in and looks until the search finds the layout: the window manager
    // maps and stacks the window on its own time.
    bool findLayout(StandInControl& standIn, unsigned editor, int code) {
        standIn.presentWindow(editor);
        return eventually(
            [&] { return controller.findOutlookEventWindow() && controller.outlookVersion() == code; });
    }
    bool findLayout(unsigned editor, int code) { return findLayout(*control, editor, code); }

    // Reads the open editor of the layout and checks every field against fullFields.
    void expectFullRead(const LayoutCase& layout, bool alternates) {
        const unsigned editor = control->openEditor(layout.code, fullFields(layout, alternates));
        ASSERT_NE(0u, editor);
        if (isTextBody(layout)) {
            control->setSelection(editor, 2, 5);
        }
        core::AppLog::Capture log;
        ASSERT_TRUE(findLayout(editor, layout.code));
        EXPECT_TRUE(log.contains(std::string("Found event editor window of Outlook ") + layout.logName));

        const VTROutlookEventPtr event = controller.readEventDetails();
        ASSERT_NE(nullptr, event);
        EXPECT_EQ("Review " + std::to_string(layout.code), event->subject());
        EXPECT_EQ("Room 4", event->location());
        EXPECT_EQ(Date(std::chrono::seconds(kStart)), event->startDateTime());
        EXPECT_EQ(Date(std::chrono::seconds(layout.allDay ? kEnd + 86399 : kEnd)), event->endDateTime());
        EXPECT_EQ(layout.allDay, event->isAllDayEvent());
        EXPECT_EQ(layout.editSeries ? 2 : 1, event->eventType());
        EXPECT_EQ(isTextBody(layout) ? "Agenda\nNotes" : "Agenda\nNotes\n", event->plainTextBody());
        EXPECT_TRUE(event->isValid());

        const VTRAXUIElementPtr body = controller.outlookEventWindowBodyHTMLElement();
        ASSERT_NE(nullptr, body);
        EXPECT_TRUE(eventually([&] { return body->focused(); }));
        // A text body's caret is taken and its selection collapsed to it; a web body's is 0.
        EXPECT_EQ(isTextBody(layout) ? 2u : 0u, controller.cursorPosition());
        if (isTextBody(layout)) {
            EXPECT_EQ((std::pair<int, int>{2, 2}), control->selection(editor));
        }
        desktop.screenshot(std::string("layout ") + layout.logName);
        control->closeEditor(editor);
    }

    // What the window manager shows of the stand-in's window: its state, once the window list shows it;
    // none when the window manager does not manage it (withdrawn, closed).
    std::optional<WindowInfo::State> stateOf(unsigned editor) {
        const unsigned long id = control->windowId(editor);
        for (const WindowInfo& window : platform::desktop::WindowList({}).managedWindows()) {
            if (window.id == id) {
                return window.state;
            }
        }
        return std::nullopt;
    }
    // Waits until the window manager shows the window so: the requests of another client are carried out
    // on the window manager's own time.
    bool reaches(unsigned editor, std::optional<WindowInfo::State> state) {
        return eventually([&] { return stateOf(editor) == state; });
    }

    // The states a window can be put in that the window manager does not show here, and bringing it back.
    enum class Away { kMinimised, kOtherWorkspace, kWithdrawn };
    bool putAway(unsigned editor, Away away) {
        switch (away) {
            case Away::kMinimised:
                control->minimizeWindow(editor);
                return reaches(editor, WindowInfo::State::kMinimised);
            case Away::kOtherWorkspace:
                return OtherXClient::ensureWorkspaces(2) &&
                       OtherXClient::moveToWorkspace(control->windowId(editor), 1) &&
                       reaches(editor, WindowInfo::State::kOtherWorkspace);
            case Away::kWithdrawn:
                return OtherXClient::withdraw(control->windowId(editor)) && reaches(editor, std::nullopt);
        }
        return false;
    }
    // Shows the first workspace, the window on it again, and brings the window in front.
    bool bringBack(unsigned editor) {
        // Bringing forward a window of another workspace may take the desktop there.
        if (!showWorkspace(0)) {
            return false;
        }
        const std::optional<WindowInfo::State> state = stateOf(editor);
        if (state == WindowInfo::State::kOtherWorkspace) {
            OtherXClient::moveToWorkspace(control->windowId(editor), 0);
        } else if (!state) {
            OtherXClient::map(control->windowId(editor));
        }
        // A minimised window comes back when brought in front.
        if (state != WindowInfo::State::kMinimised && !reaches(editor, WindowInfo::State::kShown)) {
            return false;
        }
        control->presentWindow(editor);
        return reaches(editor, WindowInfo::State::kShown);
    }

    // Opens one of two twins, editors of one title at one place: their frames and X windows look alike but
    // for their order. The body tells them apart here.
    unsigned openTwin(const char* body) {
        const unsigned editor = control->openEditor(9, {{"subject", std::string("Twin")},
                                                        {"body", std::string(body)},
                                                        {"body_form", std::string("body")}});
        control->moveWindow(editor, 140, 90);
        return editor;
    }

    // The subject and the body of the editor found now, "(no editor)" for none; reading it brings that
    // editor forward.
    std::string foundEditor() {
        const VTROutlookEventPtr event =
            controller.findOutlookEventWindow() ? controller.readEventDetails() : nullptr;
        if (event == nullptr) {
            return "(no editor)";
        }
        const std::optional<std::string>& body = event->plainTextBody();
        return event->subject().value_or("(none)") + (body ? " " + *body : "");
    }

    // Shows the workspace (0 the first) and waits until the window manager has.
    static bool showWorkspace(long workspace) {
        return OtherXClient::showWorkspace(workspace) &&
               eventually([&] { return OtherXClient::currentWorkspace() == workspace; });
    }

    // Whether the window manager stacks the editor's window in front of the other normal windows.
    bool inFront(unsigned editor) {
        const unsigned long id = control->windowId(editor);
        for (const WindowInfo& window : platform::desktop::WindowList({}).windows()) {
            if (window.layer == WindowInfo::kNormalLayer) {
                return window.id == id;
            }
        }
        return false;
    }

    platform::mainloop::ManualMainLoop mainLoop;
    VTROutlookEventWindowController controller{mainLoop};
};

TEST_F(VTROutlookEventWindowControllerGuiTest, AccessibilityIsUsableAndSwitchedOn) {
    EXPECT_TRUE(VTROutlookEventWindowController::isAccessibilityAPIEnabled());
    core::AppLog::Capture log;
    VTROutlookEventWindowController::askForEnablingAccessibilityAPI();
    EXPECT_TRUE(log.contains("Asked the desktop to switch toolkit accessibility on: taken"));
}

TEST_F(VTROutlookEventWindowControllerGuiTest, ReadsEveryFieldOfEveryLayout) {
    for (const LayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.logName);
        expectFullRead(layout, false);
    }
}

TEST_F(VTROutlookEventWindowControllerGuiTest, ReadsTheAlternateIdentifiers) {
    for (const LayoutCase& layout : kLayouts) {
        if (layout.code >= 2 && layout.code <= 4) {
            continue;
        }
        SCOPED_TRACE(layout.logName);
        expectFullRead(layout, true);
    }
}

TEST_F(VTROutlookEventWindowControllerGuiTest, FieldsLeftOutStayEmpty) {
    const struct {
        const char* name;
        Fields fields;
        std::optional<std::string> subject;
    } cases[] = {
        {"subject only", {{"subject", std::string("Review")}}, "Review"},
        {"no fields", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned editor = control->openEditor(6, c.fields);
        ASSERT_TRUE(findLayout(editor, 6));
        const VTROutlookEventPtr event = controller.readEventDetails();
        ASSERT_NE(nullptr, event);
        EXPECT_EQ(c.subject, event->subject());
        EXPECT_FALSE(event->location().has_value());
        EXPECT_FALSE(event->startDateTime().has_value());
        EXPECT_FALSE(event->endDateTime().has_value());
        EXPECT_FALSE(event->isAllDayEvent());
        EXPECT_EQ(0, event->eventType());
        EXPECT_FALSE(event->plainTextBody().has_value());
        EXPECT_FALSE(event->isValid());
        control->closeEditor(editor);
    }
}

TEST_F(VTROutlookEventWindowControllerGuiTest, ALoadingEditorIsValidOnceItsFieldsAreIn) {
    Fields fields = fullFields(kLayouts[7], false);
    // Far longer than the test: the fields come when told.
    fields["load_delay_ms"] = int64_t{3600000};
    const unsigned editor = control->openEditor(8, fields, false);
    ASSERT_NE(0u, editor);
    ASSERT_TRUE(findLayout(editor, 8));
    const VTROutlookEventPtr loading = controller.readEventDetails();
    ASSERT_NE(nullptr, loading);
    EXPECT_FALSE(loading->isValid());

    control->finishLoading(editor);
    VTROutlookEventPtr loaded;
    EXPECT_TRUE(eventually([&] { return (loaded = controller.readEventDetails()) && loaded->isValid(); }));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ("Review 8", loaded->subject());
    EXPECT_EQ("Agenda\nNotes\n", loaded->plainTextBody());
}

TEST_F(VTROutlookEventWindowControllerGuiTest, OnlyWithOutlookInFrontAmongNormalWindows) {
    const unsigned editor = control->openEditor(7, fullFields(kLayouts[6], false));
    ASSERT_TRUE(findLayout(editor, 7));
    const AxElement window = controller.outlookEventWindowElement()->elementRef();

    ASSERT_EQ(0, desktop.startOtherWindow({"--title", "Other App"})) << desktop.diagnostics();
    EXPECT_TRUE(eventually([&] { return !controller.isOutlookTopmost(); }));
    desktop.screenshot("other app in front");
    EXPECT_FALSE(controller.findOutlookEventWindow());
    EXPECT_EQ(7, controller.outlookVersion());
    EXPECT_EQ(window, controller.outlookEventWindowElement()->elementRef());

    ASSERT_EQ(1, desktop.startOtherWindow({"--title", "Kept Above", "--above"})) << desktop.diagnostics();
    ASSERT_TRUE(findLayout(editor, 7));
    desktop.screenshot("kept-above window in front");
    const std::vector<platform::desktop::WindowInfo> windows = CGDelegate::WindowListCopyWindowInfo();
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ("Kept Above", windows.front().title);
    EXPECT_EQ(platform::desktop::WindowInfo::kAboveLayer, windows.front().layer);
}

TEST_F(VTROutlookEventWindowControllerGuiTest, TheEditorInFrontIsTheOneFound) {
    const unsigned older = control->openEditor(9, {{"subject", std::string("Older")}});
    const unsigned newer = control->openEditor(9, {{"subject", std::string("Newer")}});
    const unsigned olderTwin = openTwin("older");
    const unsigned newerTwin = openTwin("newer");
    for (const unsigned editor : {older, newer, olderTwin, newerTwin}) {
        ASSERT_NE(0u, editor);
    }
    core::AppLog::Capture log;
    std::map<unsigned, VTRAXUIElementPtr> windows;
    const struct {
        const char* name;
        unsigned inFront;  // 0: the main window
        unsigned away;     // put where the window manager does not show it here before, 0: none
        Away how;
        const char* found;
    } cases[] = {
        {"the newer in front", newer, 0, Away::kMinimised, "Newer"},
        {"the older in front", older, 0, Away::kMinimised, "Older"},
        {"the main window in front of the older", 0, 0, Away::kMinimised, "Older"},
        {"the newer in front again", newer, 0, Away::kMinimised, "Newer"},
        {"the main window in front of the newer", 0, 0, Away::kMinimised, "Newer"},
        {"the newer twin in front", newerTwin, 0, Away::kMinimised, "Twin newer"},
        {"the older twin in front", olderTwin, 0, Away::kMinimised, "Twin older"},
        {"the newer twin in front again", newerTwin, 0, Away::kMinimised, "Twin newer"},
        // A twin the window manager does not show here is not shown: only the other one counts, and each
        // stays told apart from the other.
        {"the older twin on another workspace, the newer in front", newerTwin, olderTwin,
         Away::kOtherWorkspace, "Twin newer"},
        {"the newer twin on another workspace, the older in front", olderTwin, newerTwin,
         Away::kOtherWorkspace, "Twin older"},
        {"the older twin minimised, the newer in front", newerTwin, olderTwin, Away::kMinimised,
         "Twin newer"},
        {"the newer twin minimised, the older in front", olderTwin, newerTwin, Away::kMinimised,
         "Twin older"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.away != 0) {
            ASSERT_TRUE(putAway(c.away, c.how));
        }
        if (c.inFront != 0) {
            ASSERT_TRUE(bringBack(c.inFront));
        }
        control->presentWindow(c.inFront);
        // The window manager stacks the window on its own time.
        EXPECT_TRUE(eventually([&] { return foundEditor() == c.found; })) << foundEditor();
        windows[c.inFront] = controller.outlookEventWindowElement();
        desktop.screenshot(c.name);
    }
    // Made the main window, the older twin comes in front of the newer.
    ASSERT_NE(nullptr, windows[olderTwin]);
    windows[olderTwin]->setIsMain(true);
    EXPECT_TRUE(eventually([&] { return windows[olderTwin]->isMain() && !windows[newerTwin]->isMain(); }));
    EXPECT_EQ("Twin older", foundEditor());
    EXPECT_FALSE(log.contains("No single X window"));
}

TEST_F(VTROutlookEventWindowControllerGuiTest, AnEditorOnEveryWorkspaceIsShownOnEachOne) {
    const unsigned bravo = control->openEditor(9, {{"subject", std::string("Bravo")}});
    const unsigned alpha = control->openEditor(9, {{"subject", std::string("Alpha")}});
    const unsigned olderTwin = openTwin("older");
    const unsigned newerTwin = openTwin("newer");
    for (const unsigned editor : {bravo, alpha, olderTwin, newerTwin}) {
        ASSERT_NE(0u, editor);
    }
    // Put on every workspace as the window manager's "on all workspaces" does; the others stay on the first.
    ASSERT_TRUE(OtherXClient::ensureWorkspaces(2));
    for (const unsigned editor : {alpha, newerTwin}) {
        const unsigned long id = control->windowId(editor);
        ASSERT_TRUE(OtherXClient::moveToWorkspace(id, OtherXClient::kEveryWorkspace));
        ASSERT_TRUE(
            eventually([&] { return OtherXClient::workspaceOf(id) == OtherXClient::kEveryWorkspace; }));
    }
    core::AppLog::Capture log;
    const struct {
        const char* name;
        long workspace;  // the one the user is on
        unsigned inFront;
        const char* found;
    } cases[] = {
        {"in front", 0, alpha, "Alpha"},
        {"behind another editor", 0, bravo, "Bravo"},
        {"the twin in front of the other", 0, newerTwin, "Twin newer"},
        {"the twin behind the other", 0, olderTwin, "Twin older"},
        // Only the editors on every workspace are shown on the second.
        {"in front, the user on another workspace", 1, alpha, "Alpha"},
        {"the twin in front, the user on another workspace", 1, newerTwin, "Twin newer"},
        {"in front of the twin again, the user on another workspace", 1, alpha, "Alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(showWorkspace(c.workspace));
        control->presentWindow(c.inFront);
        // The window manager stacks the window on its own time.
        EXPECT_TRUE(eventually([&] { return foundEditor() == c.found; })) << foundEditor();
        EXPECT_EQ(WindowInfo::State::kShown, stateOf(c.inFront));
        desktop.screenshot(c.name);
    }
    EXPECT_FALSE(log.contains("No single X window"));
}

TEST_F(VTROutlookEventWindowControllerGuiTest, AnEditorBehindAWindowThatCannotBePlacedIsNeverTheOneInFront) {
    const unsigned bravo = control->openEditor(9, {{"subject", std::string("Bravo")}});
    ASSERT_NE(0u, bravo);
    // What befalls the row's editors: one withdrawn by another client; a window of their title that the
    // window manager does not manage shown where they are, so that the toolkit counts one more; their
    // accessibles named otherwise than their windows, so that no X window has their title.
    enum class Trouble { kWithdrawn, kLookalike, kNoXWindow };
    const struct {
        const char* name;
        bool two;           // two editors of one title (at one place unless apart), else one
        bool apart;         // the two at two places
        Trouble trouble;    // befalls the older of two when withdrawn, the one in front when a lookalike
        bool bravoInFront;  // Bravo brought in front last, else left behind
        const char* found;
    } cases[] = {
        {"the older twin withdrawn, the newer in front of Bravo", true, false, Trouble::kWithdrawn, false,
         "(no editor)"},
        {"a lookalike of the newer twin in front of Bravo", true, false, Trouble::kLookalike, false,
         "(no editor)"},
        {"no X window of the twins' title, the newer in front of Bravo", true, false, Trouble::kNoXWindow,
         false, "(no editor)"},
        {"a lookalike of the editor in front of Bravo", false, false, Trouble::kLookalike, false,
         "(no editor)"},
        {"no X window of the editor's title, the editor in front of Bravo", false, false, Trouble::kNoXWindow,
         false, "(no editor)"},
        {"no X window of the editor's title, Bravo in front", false, false, Trouble::kNoXWindow, true,
         "(no editor)"},
        // A withdrawn window is not shown: it stands nowhere, and the others keep their order.
        {"the editor withdrawn, Bravo the one shown", false, false, Trouble::kWithdrawn, false, "Bravo"},
        {"the older twin withdrawn, Bravo in front of the newer", true, false, Trouble::kWithdrawn, true,
         "Bravo"},
        {"the older of two of one title withdrawn at another place, the newer in front of Bravo", true, true,
         Trouble::kWithdrawn, false, "Weekly sync newer"},
    };
    // The newer of two is the one in front: withdrawing the older leaves it the one of its title shown.
    // The same rows with the newer withdrawn and the older in front are those above with ranks swapped.
    for (const bool newerWithdrawn : {false, true}) {
        for (const auto& c : cases) {
            if (newerWithdrawn && !(c.two && c.trouble == Trouble::kWithdrawn)) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (newerWithdrawn ? " (ranks swapped)" : ""));
            std::vector<unsigned> editors;
            for (const char* body : {"older", "newer"}) {
                if (!c.two && editors.size() == 1) {
                    break;
                }
                const unsigned editor =
                    control->openEditor(9, {{"subject", std::string(c.two ? "Weekly sync" : "Solo")},
                                            {"body", std::string(c.two ? body : "solo")},
                                            {"body_form", std::string("body")}});
                ASSERT_NE(0u, editor);
                control->moveWindow(editor, c.apart && editors.empty() ? 300 : 140, 90);
                editors.push_back(editor);
            }
            std::string expected = c.found;
            if (newerWithdrawn && expected == "Weekly sync newer") {
                expected = "Weekly sync older";
            }
            const unsigned away = editors[newerWithdrawn ? editors.size() - 1 : 0];
            const unsigned shown = editors[newerWithdrawn ? 0 : editors.size() - 1];
            control->presentWindow(bravo);
            unsigned front = shown;
            switch (c.trouble) {
                case Trouble::kWithdrawn:
                    ASSERT_TRUE(putAway(away, Away::kWithdrawn));
                    if (away == shown) {
                        front = bravo;
                    }
                    break;
                case Trouble::kLookalike:
                    control->showLookalike(shown);
                    break;
                case Trouble::kNoXWindow:
                    for (const unsigned editor : editors) {
                        control->setAccessibleName(editor, "Draft");
                    }
                    break;
            }
            if (front != bravo) {
                control->presentWindow(front);
            }
            if (c.bravoInFront) {
                front = bravo;
                control->presentWindow(bravo);
            }
            // Looked at once the window manager stacks the window in front: until then the one in front
            // may still be another.
            ASSERT_TRUE(eventually([&] { return inFront(front); }));
            EXPECT_TRUE(eventually([&] { return foundEditor() == expected; })) << foundEditor();
            desktop.screenshot(std::string(c.name) + (newerWithdrawn ? " (ranks swapped)" : ""));
            for (const unsigned editor : editors) {
                control->closeEditor(editor);
            }
        }
    }
}

TEST_F(VTROutlookEventWindowControllerGuiTest, AWindowTheWindowManagerDoesNotShowHereIsNoneShownButWasOpen) {
    const unsigned editor = control->openEditor(kLayout, "Agenda", "Review");
    ASSERT_NE(0u, editor);
    ASSERT_TRUE(findLayout(editor, kLayout));
    const AxElement window = controller.outlookEventWindowElement()->elementRef();
    const auto listed = [&](const std::vector<AxElement>& windows) {
        return std::find(windows.begin(), windows.end(), window) != windows.end();
    };
    const struct {
        const char* name;
        Away how;
        std::optional<WindowInfo::State> state;  // what the window manager shows of it then
    } cases[] = {
        {"minimised", Away::kMinimised, WindowInfo::State::kMinimised},
        {"on another workspace", Away::kOtherWorkspace, WindowInfo::State::kOtherWorkspace},
        {"withdrawn by another client", Away::kWithdrawn, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read while shown, as before a create.
        ASSERT_TRUE(findLayout(editor, kLayout));
        ASSERT_NE(nullptr, controller.readEventDetails());

        // The editor was open: a request that awaits a new window passes it over when it comes back.
        ASSERT_TRUE(putAway(editor, c.how));
        control->presentWindow(0);
        const std::vector<AxElement> openBefore = controller.outlookWindows();
        EXPECT_TRUE(listed(openBefore));
        // With the main window in front, no editor is shown behind it.
        EXPECT_FALSE(controller.findOutlookEventWindow());
        desktop.screenshot(std::string(c.name) + ", the main window in front");
        ASSERT_TRUE(bringBack(editor));
        {
            core::AppLog::Capture log;
            EXPECT_FALSE(controller.findNewOutlookEventWindow(openBefore));
            EXPECT_TRUE(log.contains("The window in front was open before: not the one looked for"));
        }
        EXPECT_TRUE(findLayout(editor, kLayout));
        EXPECT_EQ(window, controller.outlookEventWindowElement()->elementRef());

        // Put away after the read, the editor the read found stays where the user put it: the paste goes
        // into no window.
        ASSERT_NE(nullptr, controller.readEventDetails());
        ASSERT_TRUE(putAway(editor, c.how));
        {
            core::AppLog::Capture log;
            EXPECT_FALSE(controller.pasteMeetingIntoInvitation("invitation", "link"));
            EXPECT_TRUE(log.contains("Outlook event window is not in front"));
        }
        EXPECT_FALSE(mainLoop.deadline().has_value());
        EXPECT_EQ(c.state, stateOf(editor));
        EXPECT_EQ("Agenda", control->body(editor));
        desktop.screenshot(std::string(c.name) + ", after the paste");
        ASSERT_TRUE(bringBack(editor));
    }
}

TEST_F(VTROutlookEventWindowControllerGuiTest, FindsTheEditorOfTheSecondInstance) {
    ASSERT_EQ(1, desktop.startStandIn()) << desktop.diagnostics();
    StandInControl second(desktop.standInBusName(1));
    const unsigned editor = second.openEditor(9, fullFields(kLayouts[8], false));
    ASSERT_NE(0u, editor);
    ASSERT_TRUE(findLayout(second, editor, 9));
    EXPECT_EQ(desktop.standInPid(1), controller.outlookAppElement()->elementRef().pid);
    const VTROutlookEventPtr event = controller.readEventDetails();
    ASSERT_NE(nullptr, event);
    EXPECT_EQ("Review 9", event->subject());
}

TEST_F(VTROutlookEventWindowControllerGuiTest, AKilledOutlookReadsAsNoEvent) {
    const unsigned editor = control->openEditor(10, fullFields(kLayouts[9], false));
    ASSERT_TRUE(findLayout(editor, 10));
    desktop.killStandIn();
    EXPECT_EQ(nullptr, controller.readEventDetails());
    EXPECT_EQ(nullptr, controller.readEventDetails());
}

TEST_F(VTROutlookEventWindowControllerGuiTest, AnOutlookStoppedDuringAReadGivesWhatWasRead) {
    const unsigned editor = control->openEditor(2, fullFields(kLayouts[1], false));
    ASSERT_TRUE(findLayout(editor, 2));
    // The application's own time-out from here on, and the stand-in stopped a few calls into the read.
    const auto application = std::make_shared<platform::desktop::AtspiClient>(
        platform::desktop::AccessibilityBus(nullptr).address(), nullptr);
    VTRAXUIElementWrapper::setClient(std::make_shared<StoppingClient>(application, desktop.standInPid(), 5));
    // The read comes back, with what was read before the stop: no field here. (A loaded machine may
    // already miss the time-out of the window's children, and then there is no event at all.)
    const VTROutlookEventPtr event = controller.readEventDetails();
    EXPECT_TRUE(event == nullptr || !event->subject().has_value());
    EXPECT_TRUE(event == nullptr || !event->isValid());
    EXPECT_EQ(0, ::kill(desktop.standInPid(), SIGCONT));
}

// What each paste puts into the body: lines, an accented letter, an emoji, braces and a backslash, which
// the RTF on the clipboard must carry character for character.
const std::string kInvitation =
    "\nPlease join my meeting\nhttps://www.palvo.example/join/123456789\n\nCaf\xc3\xa9 {agenda} \\ "
    "\xf0\x9f\x98\x80\n";
// Another link than the invitation's: the paste does not use it.
constexpr char kOtherJoinLink[] = "https://www.palvo.example/join/1";

class PasteGuiTest : public VTROutlookEventWindowControllerGuiTest {
protected:
    void SetUp() override {
        VTROutlookEventWindowControllerGuiTest::SetUp();
        // The window manager confirms on its own time: a loaded machine may take longer than the second.
        VTROutlookEventWindowControllerTestPeer::setInFrontWait(controller, std::chrono::seconds(30));
    }

    // Opens an editor of layout 2 with the body, finds and reads it; its number, 0 when that failed.
    unsigned readEditor(const std::string& bodyForm, const std::string& body, std::pair<int, int> selection) {
        const unsigned editor = control->openEditor(
            2, Fields{{"subject", std::string("Review")}, {"body", body}, {"body_form", bodyForm}});
        if (editor == 0) {
            return 0;
        }
        if (bodyForm == "body") {
            control->setSelection(editor, selection.first, selection.second);
        }
        if (!findLayout(editor, 2) || controller.readEventDetails() == nullptr) {
            return 0;
        }
        return editor;
    }
};

TEST_F(PasteGuiTest, PastesTheInvitationAtTheKeptInsertionPoint) {
    std::string lines;
    for (int line = 0; line < 13; ++line) {
        lines += "Line " + std::to_string(line) + " of the agenda.\n";
    }
    const struct {
        const char* name;
        const char* bodyForm;
        std::string body;
        std::pair<int, int> selectionBeforeRead;
        std::pair<int, int> selectionBeforePaste;  // made after the read; {-1, -1} for none
        uint64_t cursor;
        std::string pasted;
    } cases[] = {
        {"web body: insertion point 0", "web", "Agenda", {0, 0}, {-1, -1}, 0, kInvitation + "Agenda"},
        {"text body at 120, a selection made after the read",
         "body",
         lines,
         {120, 125},
         {100, 130},
         120,
         lines.substr(0, 120) + kInvitation + lines.substr(120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned editor = readEditor(c.bodyForm, c.body, c.selectionBeforeRead);
        ASSERT_NE(0u, editor) << desktop.diagnostics();
        EXPECT_EQ(c.cursor, controller.cursorPosition());
        if (c.selectionBeforePaste.first >= 0) {
            control->setSelection(editor, c.selectionBeforePaste.first, c.selectionBeforePaste.second);
        }
        std::vector<bool> told;
        ASSERT_TRUE(controller.pasteMeetingIntoInvitation(kInvitation, kOtherJoinLink,
                                                          [&](bool sent) { told.push_back(sent); }));
        EXPECT_TRUE(mainLoop.deadline().has_value());
        EXPECT_TRUE(told.empty());
        mainLoop.advance(VTROutlookEventWindowController::kPasteDelay);
        EXPECT_EQ(told, std::vector<bool>{true});
        EXPECT_EQ(c.pasted, control->waitForPastes(editor, 1));
        desktop.screenshot(c.name);
        control->closeEditor(editor);
    }
}

TEST_F(PasteGuiTest, NoKeyWhenAnotherApplicationCameForward) {
    const unsigned editor = readEditor("body", "Agenda", {0, 0});
    ASSERT_NE(0u, editor) << desktop.diagnostics();
    std::vector<bool> told;
    ASSERT_TRUE(controller.pasteMeetingIntoInvitation(kInvitation, kOtherJoinLink,
                                                      [&](bool sent) { told.push_back(sent); }));

    ASSERT_EQ(0, desktop.startOtherWindow({"--title", "Other App"})) << desktop.diagnostics();
    ASSERT_TRUE(eventually([&] { return !controller.outlookAppElement()->frontmost(); }));
    control->clearKeyLog();
    core::AppLog::Capture log;
    mainLoop.advance(VTROutlookEventWindowController::kPasteDelay);
    EXPECT_EQ((std::vector<std::string>{"Outlook event window is not in front"}), log.lines());
    // The caller learns that nothing went out.
    EXPECT_EQ(told, std::vector<bool>{false});
    // No key was sent, so none can arrive later; the body stays as it was.
    EXPECT_TRUE(control->keyLog(0).empty());
    EXPECT_EQ("Agenda", control->body(editor));
}

TEST_F(PasteGuiTest, ATextTheClipboardRefusesIsNoPaste) {
    const unsigned editor = readEditor("body", "Agenda", {0, 0});
    ASSERT_NE(0u, editor) << desktop.diagnostics();
    core::AppLog::Capture log;
    // Over the clipboard's 256 KiB.
    EXPECT_FALSE(controller.pasteMeetingIntoInvitation(std::string(300 * 1024, 'x'), kOtherJoinLink));
    EXPECT_FALSE(log.lines().empty());
    EXPECT_FALSE(mainLoop.deadline().has_value());
}

}  // namespace
}  // namespace app::outlook
