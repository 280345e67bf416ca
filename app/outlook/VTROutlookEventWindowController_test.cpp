// Finding and reading Outlook's event window in trees held in memory. The identifiers are spelled out
// here as Outlook gives them, apart from the application's own table, so that a wrong entry fails.
#include "app/outlook/VTROutlookEventWindowController.h"
#include "platform/mainloop/ManualMainLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <iterator>

#include "app/core/AppLog.h"
#include "app/outlook/VTRAXUIElementWrapper.h"
#include "app/outlook/testing/VTROutlookEventWindowControllerTestPeer.h"
#include "platform/testing/FakeAccessibleTree.h"

namespace app::outlook {
namespace {

using platform::desktop::AxDate;
using platform::desktop::AxElement;
using platform::desktop::AxError;
using platform::desktop::AxRange;
using platform::desktop::AxValue;
using platform::desktop::WindowInfo;
using platform::testing::FakeAccessibleTree;
using Node = FakeAccessibleTree::Node;
using Peer = VTROutlookEventWindowControllerTestPeer;
using Date = VTROutlookEvent::Date;

// The process id SetUp registers as the one running Outlook. freshOutlook() counts upward from it,
// so each new process gets its own id: 4101, then 4102, and so on.
constexpr pid_t kOutlook = 4100;
// Far ahead, so that the record hands the dates out as stored: 2030-03-17T17:46:40Z and an hour later.
constexpr double kStart = 1900000000;
// Exactly one hour after kStart, so the end read back is expected as 1900003600 seconds.
constexpr double kEnd = kStart + 3600;

// Builds a node whose role and role description can differ. The ribbon cases use it to show which
// of the two the controller matches on: an "AXUnknown" node described as "button" still counts.
Node described(const char* role, const char* description) {
    Node node{role};
    node.roleDescription = description;
    return node;
}

// A window list entry with only owner and layer set. Layer 0 is a normal window. The cases with
// layers 3 and 20 expect those windows to be passed over when deciding what is in front.
WindowInfo onScreen(const char* owner, int layer) {
    WindowInfo info;
    info.ownerName = owner;
    info.layer = layer;
    return info;
}

// A normal window of this process, the X window id.
WindowInfo ownWindow(const char* title, unsigned long id) {
    // Built from onScreen with layer 0, then given this test process's pid, so the controller sees
    // it as its own. The id is what tells the popup apart from the program's other windows.
    WindowInfo info = onScreen("Palvo Scheduler", 0);
    info.pid = ::getpid();
    info.title = title;
    info.id = id;
    return info;
}

// The X window the tests take as the popup's.
constexpr unsigned long kPopupWindow = 0x2a00004;

// The identifiers of one layout's window and fields, as Outlook's releases give them.
struct Layout {
    // The value outlookVersion() must report once a window with windowId is found. The tests
    // expect 0 whenever no editor was recognised.
    int64_t code;
    // Identifier of the application window that marks this layout. The ten entries below all
    // differ, so one identifier selects one row.
    const char* windowId;
    // Suffix expected after "Found event editor window of Outlook " in the log when this layout is
    // recognised.
    const char* logName;
    // Role of the group the fields are searched under. Only the first layout uses a plain AXGroup;
    // the others use a split group.
    const char* mainGroupRole;
    // These six identifiers are placed as AXIdentifier values on the nodes that readEventDetails
    // is expected to pick up for each field.
    const char* subject;
    const char* location;
    const char* start;
    const char* end;
    const char* allDay;
    const char* recurrence;
};

// Rows in code order 1 to 10, so kLayouts[n] has code n + 1. Several rows share field identifiers
// and differ only in the window identifier and log name.
constexpr Layout kLayouts[] = {
    {1, "_NS:99", "2011", "AXGroup", "_NS:182", "_NS:165", "_NS:310", "_NS:281", "_NS:10", "_NS:214"},
    {2, "_NS:199", "2016", "AXSplitGroup", "_NS:575", "_NS:542", "Start Time Picker", "End Time Picker",
     "All Day Event Checkbox", "_NS:170"},
    {3, "_NS:204", "2016_14", "AXSplitGroup", "_NS:576", "_NS:542", "Start Time Picker", "End Time Picker",
     "All Day Event Checkbox", "_NS:170"},
    {4, "_NS:203", "2016_15", "AXSplitGroup", "_NS:574", "_NS:539", "Start Time Picker", "End Time Picker",
     "All Day Event Checkbox", "_NS:170"},
    {5, "_NS:196", "2016_17", "AXSplitGroup", "Subject Text Field", "Location Text Field Cell",
     "Start Time Picker", "End Time Picker", "All Day Event Checkbox", "Recurrence Label"},
    {6, "_NS:191", "2016_18", "AXSplitGroup", "Subject Text Field", "Location Text Field Cell",
     "Start Time Picker", "End Time Picker", "All Day Event Checkbox", "Recurrence Label"},
    {7, "_NS:198", "16.10", "AXSplitGroup", "Subject Text Field", "Location Text Field Cell",
     "Start Time Picker", "End Time Picker", "All Day Event Checkbox", "Recurrence Label"},
    {8, "_NS:202", "16.18", "AXSplitGroup", "Subject Text Field", "Location Text Field Cell",
     "Start Time Picker", "End Time Picker", "All Day Event Checkbox", "Recurrence Label"},
    {9, "_NS:206", "16.19", "AXSplitGroup", "Subject Text Field", "Location Text Field Cell",
     "Start Time Picker", "End Time Picker", "All Day Event Checkbox", "Recurrence Label"},
    {10, "_NS:214", "16.27", "AXSplitGroup", "Subject Text Field", "Location Text Field Cell",
     "Start Time Picker", "End Time Picker", "All Day Event Checkbox", "Recurrence Label"},
};
// The second row (code 2). The single-layout tests build on it: subject "_NS:575", location
// "_NS:542", main group "AXSplitGroup".
const Layout& kLayout2 = kLayouts[1];

// Each test gets a new in-memory tree, installed as the wrapper's client, and a controller driven
// by a manual main loop. No real desktop or timer is involved.
class VTROutlookEventWindowControllerTest : public ::testing::Test {
protected:
    // The client is set before any element is wrapped. The window list puts Outlook in front and
    // the process list holds one Outlook process, so findOutlookEventWindow gets past its front
    // check by default. Tests change either list through the peer.
    void SetUp() override {
        VTRAXUIElementWrapper::setClient(client);
        Peer::setWindowList(controller, {onScreen("Microsoft Outlook", 0)});
        Peer::setOutlookProcesses(controller, {kOutlook});
    }
    // The client is global to the wrapper, so it is cleared here. Otherwise a later test could
    // reach this test's tree after it is destroyed.
    void TearDown() override { VTRAXUIElementWrapper::setClient(nullptr); }

    // The application element of a process in the tree. By default this is the process SetUp
    // registered.
    AxElement application(pid_t pid = kOutlook) { return tree.applicationElement(pid); }
    // A new Outlook process, the only one running.
    pid_t freshOutlook() {
        // Replaces the whole process list with one new pid. Windows added in earlier loop
        // iterations, under older pids, are then no longer searched, and each case starts clean.
        Peer::setOutlookProcesses(controller, {++lastPid_});
        return lastPid_;
    }
    // Outlook's main window, then an editor window with the identifier, in a new process.
    AxElement editor(const char* windowId) {
        // A new process per editor, so repeated calls in one test never see each other's windows.
        const pid_t pid = freshOutlook();
        // The main window is added first because the search cases expect the editor to sit right
        // after "_NS:22" in the application's children.
        tree.add(application(pid), {"AXWindow", "_NS:22"});
        // Returned so tests can hang groups, fields and ribbons under this window.
        return tree.add(application(pid), {"AXWindow", windowId});
    }
    // An editor of the layout with its main group, found.
    AxElement found(const Layout& layout, AxElement& window) {
        // The window is handed back by reference so callers can add a ribbon beside the main
        // group, outside it.
        window = editor(layout.windowId);
        const AxElement group = tree.add(window, {layout.mainGroupRole});
        // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
        // returning void.
        EXPECT_TRUE(controller.findOutlookEventWindow());
        EXPECT_EQ(layout.code, controller.outlookVersion());
        return group;
    }
    // For tests that need the group only.
    AxElement found(const Layout& layout) {
        AxElement window;
        return found(layout, window);
    }
    // A text body with the identifier "Body" and the caret at 3.
    AxElement textBody(const AxElement& parent, const std::string& text) {
        // Node takes role, identifier and value in that order. The range {3, 2} starts at 3 with
        // length 2. The read tests expect cursorPosition() to be 3 and the range collapsed to {3,
        // 0}.
        Node body{"AXTextArea", "Body", text};
        body.selectedTextRange = AxRange{3, 2};
        return tree.add(parent, body);
    }
    // A 2016 ribbon: a scroll area of groups, with a button in the fourth when editSeries.
    AxElement ribbon2016(const AxElement& window, size_t groups, bool editSeries) {
        // The ribbon is a tab group holding a scroll area. Each group in it holds exactly one
        // control.
        const AxElement ribbon = tree.add(window, {"AXTabGroup"});
        const AxElement scroll = tree.add(ribbon, {"AXScrollArea"});
        for (size_t index = 0; index < groups; ++index) {
            const AxElement group = tree.add(scroll, {"AXGroup"});
            // Index 3 is the fourth group. The ribbon cases expect a button there, and only there,
            // to count as the edit-series control.
            tree.add(group, index == 3 && editSeries ? Node{"AXButton"} : Node{"AXStaticText"});
        }
        return ribbon;
    }

    // Shared so the wrapper can hold the client. The reference below lets tests call the tree
    // directly.
    std::shared_ptr<FakeAccessibleTree> client = std::make_shared<FakeAccessibleTree>();
    FakeAccessibleTree& tree = *client;
    // Declared before the controller because members are initialised in declaration order, and the
    // controller takes the loop in its initialiser.
    platform::mainloop::ManualMainLoop mainLoop;
    // Any deadline the controller schedules lands on mainLoop, where the paste test can inspect
    // it.
    VTROutlookEventWindowController controller{mainLoop};

private:
    pid_t lastPid_ = kOutlook;  // the process freshOutlook() made last
};

// Windows on layers other than 0 are passed over, and the first normal window decides. The owner
// must match exactly, case included. Only this process's window whose id is the popup's is
// skipped. The line logged is "owner: layer" of the deciding window, and nothing is logged when no
// normal window remains.
TEST_F(VTROutlookEventWindowControllerTest, TopmostIsTheFirstNormalWindow) {
    const struct {
        const char* name;
        std::vector<WindowInfo> windows;
        bool topmost;
        const char* logged;
    } cases[] = {
        {"Outlook alone", {onScreen("Microsoft Outlook", 0)}, true, "Microsoft Outlook: 0"},
        {"dock and kept-above window in front",
         {onScreen("Panel", 20), onScreen("Sticky", 3), onScreen("Microsoft Outlook", 0),
          onScreen("Other App", 0)},
         true,
         "Microsoft Outlook: 0"},
        {"another owner in front",
         {onScreen("Other App", 0), onScreen("Microsoft Outlook", 0)},
         false,
         "Other App: 0"},
        {"owner spelled otherwise", {onScreen("microsoft outlook", 0)}, false, "microsoft outlook: 0"},
        {"only kept above", {onScreen("Microsoft Outlook", 3)}, false, nullptr},
        {"this program's popup in front",
         {ownWindow("Palvo Scheduler", kPopupWindow), onScreen("Microsoft Outlook", 0)},
         true,
         "Microsoft Outlook: 0"},
        {"this program's popup alone", {ownWindow("Palvo Scheduler", kPopupWindow)}, false, nullptr},
        // Only the popup is passed over: the program's other windows are in front as any other program's.
        {"this program's preferences in front",
         {ownWindow("Preferences", kPopupWindow + 1), ownWindow("Palvo Scheduler", kPopupWindow),
          onScreen("Microsoft Outlook", 0)},
         false,
         "Palvo Scheduler: 0"},
        {"this program's alert in front",
         {ownWindow("", kPopupWindow + 2), onScreen("Microsoft Outlook", 0)},
         false,
         "Palvo Scheduler: 0"},
        {"empty", {}, false, nullptr},
    };
    // The popup id is static, so it is set for this test only and reset to 0 at its end.
    VTROutlookEventWindowController::setPopupWindow(kPopupWindow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced per case, since isOutlookTopmost reads whatever list the peer last set.
        Peer::setWindowList(controller, c.windows);
        // A capture per case, so each case sees only its own lines.
        core::AppLog::Capture log;
        EXPECT_EQ(c.topmost, controller.isOutlookTopmost());
        // A null expected line means an empty log, not a logged empty string.
        EXPECT_EQ(c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{}, log.lines());
    }
    VTROutlookEventWindowController::setPopupWindow(0);
}

// freshOutlook() inside editor() leaves only this layout's process to search. The expected log
// shows the order of one successful search: front check, start, a window to test, then the layout
// found.
TEST_F(VTROutlookEventWindowControllerTest, FindsEveryLayoutByItsWindow) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.windowId);
        const AxElement window = editor(layout.windowId);
        core::AppLog::Capture log;
        EXPECT_TRUE(controller.findOutlookEventWindow());
        EXPECT_EQ(layout.code, controller.outlookVersion());
        ASSERT_NE(nullptr, controller.outlookEventWindowElement());
        // The element kept is the editor window itself, not its main group.
        EXPECT_EQ(window, controller.outlookEventWindowElement()->elementRef());
        // The application element kept comes from the editor's own process, taken from the
        // window's pid.
        EXPECT_EQ(application(window.pid), controller.outlookAppElement()->elementRef());
        EXPECT_EQ((std::vector<std::string>{
                      "Microsoft Outlook: 0", "Looking for Outlook event window ...", "Got AppWindow",
                      std::string("Found event editor window of Outlook ") + layout.logName}),
                  log.lines());
    }
}

// The cases expect a single window to be tested per process. When the first window is "_NS:22" or
// "_NS:311" it is passed over as a main window and the next one is tested; otherwise the first
// window is tested. A known editor further back is never reached.
TEST_F(VTROutlookEventWindowControllerTest, TestsOnlyTheWindowAfterTheMainOne) {
    const struct {
        const char* name;
        // An empty string gives a window without an identifier.
        std::vector<std::string> windows;  // the application's children; "" for no identifier
        bool candidate;                    // a window to test was there
        int64_t code;
    } cases[] = {
        {"editor first", {"_NS:199", "_NS:22"}, true, 2},
        {"after _NS:22", {"_NS:22", "_NS:199"}, true, 2},
        {"after _NS:311", {"_NS:311", "_NS:214"}, true, 10},
        {"editor third", {"_NS:22", "_NS:5", "_NS:199"}, true, 0},
        {"editor behind another window", {"_NS:5", "_NS:199"}, true, 0},
        {"editor behind a window without identifier", {"", "_NS:199"}, true, 0},
        {"unknown identifier", {"_NS:22", "_NS:200"}, true, 0},
        {"no windows", {}, false, 0},
        {"main window alone", {"_NS:22"}, false, 0},
        {"_NS:311 alone", {"_NS:311"}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = freshOutlook();
        for (const std::string& id : c.windows) {
            tree.add(application(pid), {"AXWindow", id});
        }
        core::AppLog::Capture log;
        // Success and a non-zero code always go together here. A window that is tested but unknown
        // yields false and code 0.
        EXPECT_EQ(c.code != 0, controller.findOutlookEventWindow());
        EXPECT_EQ(c.code, controller.outlookVersion());
        // "Got AppWindow" marks that a window to test existed, whether or not it was recognised.
        EXPECT_EQ(c.candidate, log.contains("Got AppWindow"));
        EXPECT_EQ(c.code != 0, log.contains("Found event editor window of Outlook"));
    }
}

// The first process has only a main window. The search must move on to the second process, and the
// application element must come from that one.
TEST_F(VTROutlookEventWindowControllerTest, TwoProcessesOnlyTheSecondWithAnEditor) {
    tree.add(application(kOutlook), {"AXWindow", "_NS:22"});
    const AxElement window = editor("_NS:206");
    // editor() left only its own process registered, so both are put back, the empty one first.
    Peer::setOutlookProcesses(controller, {kOutlook, window.pid});
    EXPECT_TRUE(controller.findOutlookEventWindow());
    EXPECT_EQ(9, controller.outlookVersion());
    EXPECT_EQ(window, controller.outlookEventWindowElement()->elementRef());
    EXPECT_EQ(application(window.pid), controller.outlookAppElement()->elementRef());
}

// Shows which failed searches keep the earlier window and which clear the code.
TEST_F(VTROutlookEventWindowControllerTest, KeepsAnEarlierWindowUntilAnotherSearchSucceeds) {
    const AxElement window = editor("_NS:199");
    ASSERT_TRUE(controller.findOutlookEventWindow());

    // Not in front: nothing is looked at or changed.
    Peer::setWindowList(controller, {onScreen("Other App", 0), onScreen("Microsoft Outlook", 0)});
    core::AppLog::Capture log;
    EXPECT_FALSE(controller.findOutlookEventWindow());
    // The code from the earlier success is kept.
    EXPECT_EQ(2, controller.outlookVersion());
    EXPECT_EQ((std::vector<std::string>{"Other App: 0"}), log.lines());

    Peer::setWindowList(controller, {onScreen("Microsoft Outlook", 0)});
    // No Outlook process: this is logged, and the code is still kept.
    Peer::setOutlookProcesses(controller, {});
    EXPECT_FALSE(controller.findOutlookEventWindow());
    EXPECT_TRUE(log.contains("No running instance of Outlook found"));
    EXPECT_EQ(2, controller.outlookVersion());

    // A search through the processes that finds nothing clears the code, not the elements.
    freshOutlook();
    EXPECT_FALSE(controller.findOutlookEventWindow());
    EXPECT_EQ(0, controller.outlookVersion());
    EXPECT_EQ(window, controller.outlookEventWindowElement()->elementRef());
    EXPECT_EQ(application(window.pid), controller.outlookAppElement()->elementRef());
    // With the code at 0, nothing is read, even though the window and application elements are
    // still held.
    EXPECT_EQ(nullptr, controller.readEventDetails());
}

// openBefore is a snapshot of the application's windows taken while the older editor was open. The
// expected logs and state below show that a window in it is refused and clears the controller.
TEST_F(VTROutlookEventWindowControllerTest, ANewWindowIsOneThatWasNotOpenBefore) {
    // An editor open before, found and read.
    AxElement older;
    textBody(found(kLayout2, older), "Agenda");
    ASSERT_NE(nullptr, controller.readEventDetails());
    // The main window and the editor, front first.
    const std::vector<AxElement> openBefore = controller.outlookWindows();
    ASSERT_EQ(2u, openBefore.size());
    EXPECT_EQ(older, openBefore[1]);

    // Outlook comes forward with the older editor in front: no window, and the one found before, with its
    // body, is forgotten, so nothing can be read from or pasted into it.
    {
        core::AppLog::Capture log;
        // The editor tested is the one behind the main window, and it is in openBefore, so it is
        // refused.
        EXPECT_FALSE(controller.findNewOutlookEventWindow(openBefore));
        EXPECT_TRUE(log.contains("The window in front was open before: not the one looked for"));
        EXPECT_FALSE(log.contains("Found event editor window of Outlook"));
    }
    // Checks every piece of state the controller keeps, and that paste is refused with no window
    // and no body.
    const auto forgotten = [&] {
        return controller.outlookVersion() == 0 && controller.outlookEventWindowElement() == nullptr &&
               controller.outlookAppElement() == nullptr &&
               controller.outlookEventWindowBodyHTMLElement() == nullptr &&
               controller.cursorPosition() == 0 && controller.readEventDetails() == nullptr &&
               !controller.pasteMeetingIntoInvitation("invitation", "link");
    };
    EXPECT_TRUE(forgotten());
    // Outlook not in front at all: the window found before is forgotten as well.
    ASSERT_TRUE(controller.findOutlookEventWindow());
    ASSERT_NE(nullptr, controller.readEventDetails());
    // Outlook not in front also clears what was found, unlike findOutlookEventWindow, which keeps
    // it.
    Peer::setWindowList(controller, {onScreen("Other App", 0), onScreen("Microsoft Outlook", 0)});
    EXPECT_FALSE(controller.findNewOutlookEventWindow(openBefore));
    EXPECT_TRUE(forgotten());

    // The new event's window comes to the front, behind the main window: found.
    Peer::setWindowList(controller, {onScreen("Microsoft Outlook", 0)});
    // Inserted at index 1, right behind the main window and ahead of the older editor. It is not
    // in openBefore, so it is the window tested and accepted.
    const AxElement newer = tree.add(application(older.pid), {"AXWindow", "_NS:214"}, 1);
    EXPECT_TRUE(controller.findNewOutlookEventWindow(openBefore));
    EXPECT_EQ(10, controller.outlookVersion());
    EXPECT_EQ(newer, controller.outlookEventWindowElement()->elementRef());
    // With nothing passed over, the search is the plain one.
    EXPECT_TRUE(controller.findNewOutlookEventWindow({}));
    EXPECT_EQ(newer, controller.outlookEventWindowElement()->elementRef());
}

// The ten layouts plus alternates make seventeen trees, one process each. Every field is filled,
// so every accessor of the record is checked on each.
TEST_F(VTROutlookEventWindowControllerTest, ReadsEveryFieldOfEveryLayoutAndItsAlternates) {
    // Every layout as Outlook gives it, then the releases that spell some fields otherwise.
    std::vector<Layout> layouts(std::begin(kLayouts), std::end(kLayouts));
    // The first layout, with start and end spelled "_NS:311" and "_NS:282".
    Layout alternate = kLayouts[0];
    alternate.start = "_NS:311";
    alternate.end = "_NS:282";
    layouts.push_back(alternate);
    // Indices 4 to 9 are codes 5 to 10, the layouts whose subject and location use spelled-out
    // identifiers. Each is added again with the underscore spellings.
    for (size_t index = 4; index < std::size(kLayouts); ++index) {
        alternate = kLayouts[index];
        alternate.subject = "Subject_Text";
        alternate.location = "Location_Text";
        layouts.push_back(alternate);
    }
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(std::string(layout.windowId) + " " + layout.subject + " " + layout.start);
        const AxElement window = editor(layout.windowId);
        const AxElement group = tree.add(window, {layout.mainGroupRole});
        // The fields sit directly in the main group, in the same order for every layout. Only
        // their identifiers vary.
        tree.add(group, {"AXTextField", layout.subject, std::string("Review")});
        tree.add(group, {"AXTextField", layout.location, std::string("Room 4")});
        tree.add(group, {"AXDateField", layout.start, AxDate{kStart}});
        tree.add(group, {"AXDateField", layout.end, AxDate{kEnd}});
        tree.add(group, {"AXCheckBox", layout.allDay, int64_t{0}});
        tree.add(group, {"AXStaticText", layout.recurrence, std::string("Occurs every week")});
        const AxElement body = textBody(group, "Agenda\nNotes");
        // Found after the tree is complete, since reading uses the window found here.
        ASSERT_TRUE(controller.findOutlookEventWindow());

        core::AppLog::Capture log;
        const VTROutlookEventPtr event = controller.readEventDetails();
        ASSERT_NE(nullptr, event);
        EXPECT_EQ("Review", event->subject());
        EXPECT_EQ("Room 4", event->location());
        // The stored seconds come back unchanged.
        EXPECT_EQ(Date(std::chrono::seconds(1900000000)), event->startDateTime());
        EXPECT_EQ(Date(std::chrono::seconds(1900003600)), event->endDateTime());
        EXPECT_FALSE(event->isAllDayEvent());
        // A recurrence label without an edit-series control in any ribbon gives type 1, as the
        // recurrence tests confirm.
        EXPECT_EQ(1, event->eventType());
        EXPECT_TRUE(event->isRecurring());
        EXPECT_EQ("Agenda\nNotes", event->plainTextBody());
        EXPECT_TRUE(event->isValid());
        // The body is focused and its selection collapsed to the caret, which is kept.
        EXPECT_EQ(body, controller.outlookEventWindowBodyHTMLElement()->elementRef());
        // The caret is the location of the range textBody set, {3, 2}. Its length is dropped.
        EXPECT_EQ(3u, controller.cursorPosition());
        EXPECT_TRUE(tree.focused(body));
        EXPECT_EQ((AxRange{3, 0}), tree.selectedTextRange(body));
        // Logged as Outlook gives it.
        EXPECT_TRUE(log.contains(std::string("Successful for ") + layout.subject));
        EXPECT_TRUE(log.contains(std::string("Successful for ") + layout.start));
        EXPECT_TRUE(log.contains("Successful for Body"));
    }
}

// Only four exact spellings are mapped onto the table's identifiers. Case variants, identifiers
// that are already canonical, empty strings and absent identifiers come back unchanged.
TEST_F(VTROutlookEventWindowControllerTest, NormalisesOnlyTheAlternates) {
    const struct {
        std::optional<std::string> identifier;
        std::optional<std::string> lookedUpAs;
    } cases[] = {
        {"_NS:311", "_NS:310"},
        {"_NS:282", "_NS:281"},
        {"Subject_Text", "Subject Text Field"},
        {"Location_Text", "Location Text Field Cell"},
        {"_NS:310", "_NS:310"},
        {"subject_text", "subject_text"},
        {"", ""},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier.value_or("(none)"));
        EXPECT_EQ(c.lookedUpAs, VTROutlookEventWindowController::normalizeNLSIdentifiers(c.identifier));
    }
}

// The first child is visited fully before its sibling, so the nested "first" wins over the later
// "second" at a shallower depth.
TEST_F(VTROutlookEventWindowControllerTest, TheFirstElementInDepthFirstOrderWins) {
    const AxElement group = found(kLayout2);
    tree.add(tree.add(group, {"AXGroup"}), {"AXTextField", "_NS:575", std::string("first")});
    tree.add(group, {"AXTextField", "_NS:575", std::string("second")});
    // An element taken for a field is not descended into.
    tree.add(tree.add(group, {"AXTextField", "_NS:542"}), {"AXTextField", "_NS:542", std::string("below")});
    const VTROutlookEventPtr event = controller.readEventDetails();
    EXPECT_EQ("first", event->subject());
    // An element taken for a field without a value leaves the field unset. The search does not go
    // on to find another match.
    EXPECT_FALSE(event->location().has_value());
}

// Each case builds a new editor through found().
TEST_F(VTROutlookEventWindowControllerTest, SubjectAsTheRecordStoresIt) {
    const struct {
        const char* name;
        std::optional<AxValue> value;
        std::optional<std::string> subject;
    } cases[] = {
        {"text", AxValue(std::string("Review")), "Review"},
        {"empty", AxValue(std::string()), "Palvo"},
        {"no value", std::nullopt, std::nullopt},
        {"not a text", AxValue(int64_t{7}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree.add(found(kLayout2), {"AXTextField", "_NS:575", c.value});
        EXPECT_EQ(c.subject, controller.readEventDetails()->subject());
    }
}

// Only the number 1 counts as all-day, whether integer or double. A text "1" or a missing value
// does not.
TEST_F(VTROutlookEventWindowControllerTest, AllDayOnlyForTheNumberOne) {
    const struct {
        const char* name;
        std::optional<AxValue> value;
        bool allDay;
    } cases[] = {
        {"1", AxValue(int64_t{1}), true},
        {"1.0", AxValue(1.0), true},
        {"0", AxValue(int64_t{0}), false},
        {"mixed", AxValue(int64_t{2}), false},
        {"text 1", AxValue(std::string("1")), false},
        {"no value", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AxElement group = found(kLayout2);
        tree.add(group, {"AXCheckBox", "All Day Event Checkbox", c.value});
        tree.add(group, {"AXDateField", "Start Time Picker", AxDate{kStart}});
        tree.add(group, {"AXDateField", "End Time Picker", AxDate{kEnd}});
        const VTROutlookEventPtr event = controller.readEventDetails();
        EXPECT_EQ(c.allDay, event->isAllDayEvent());
        // All-day moves the end to the last second of its day: 1900003600 + 86399 = 1900089999.
        // Otherwise the end stays 1900003600.
        EXPECT_EQ(Date(std::chrono::seconds(c.allDay ? 1900003600 + 86399 : 1900003600)),
                  event->endDateTime());
    }
}

// The checkbox is set to all-day in every case, so the end is checked against start + 86399
// seconds.
TEST_F(VTROutlookEventWindowControllerTest, DatesOnlyWithinTheCalendar) {
    const struct {
        const char* name;
        std::optional<AxValue> value;
        std::optional<Date> date;
    } cases[] = {
        {"ahead", AxValue(AxDate{kStart}), Date(std::chrono::seconds(1900000000))},
        {"fraction", AxValue(AxDate{kStart + 0.0004}), Date(std::chrono::seconds(1900000000))},
        {"last second of 9999", AxValue(AxDate{253402300799.0}), Date(std::chrono::seconds(253402300799))},
        {"beyond 9999", AxValue(AxDate{253402300800.0}), std::nullopt},
        {"far beyond", AxValue(AxDate{1e300}), std::nullopt},
        {"far before", AxValue(AxDate{-1e300}), std::nullopt},
        {"not a number", AxValue(AxDate{std::nan("")}), std::nullopt},
        {"a text", AxValue(std::string("2030-03-17")), std::nullopt},
        {"no value", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AxElement group = found(kLayout2);
        tree.add(group, {"AXDateField", "Start Time Picker", c.value});
        tree.add(group, {"AXDateField", "End Time Picker", c.value});
        tree.add(group, {"AXCheckBox", "All Day Event Checkbox", int64_t{1}});
        const VTROutlookEventPtr event = controller.readEventDetails();
        EXPECT_EQ(c.date, event->startDateTime());
        // All-day: the end is handed out a day later, which must not overflow either.
        EXPECT_EQ(c.date ? std::optional<Date>(*c.date + std::chrono::seconds(86399)) : std::nullopt,
                  event->endDateTime());
    }
}

// Neither control gives 0, a recurrence label alone gives 1, and an edit-series control gives 2
// whether or not the label is there. isRecurring holds only for type 1.
TEST_F(VTROutlookEventWindowControllerTest, RecurrenceAndEditSeriesInEitherOrder) {
    const struct {
        const Layout& layout;
        bool label;
        bool editSeries;
        int64_t eventType;
    } cases[] = {
        {kLayouts[1], false, false, 0}, {kLayouts[1], true, false, 1},  {kLayouts[1], false, true, 2},
        {kLayouts[1], true, true, 2},   {kLayouts[0], false, false, 0}, {kLayouts[0], true, false, 1},
        {kLayouts[0], false, true, 2},  {kLayouts[0], true, true, 2},   {kLayouts[9], true, true, 2},
    };
    for (const auto& c : cases) {
        // Both orders of ribbon and main group under the window, so the result must not depend on
        // which comes first in the window's children.
        for (const bool ribbonFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.layout.windowId) + (c.label ? " label" : "") +
                         (c.editSeries ? " edit series" : "") +
                         (ribbonFirst ? " ribbon first" : " ribbon last"));
            const AxElement window = editor(c.layout.windowId);
            const auto addRibbon = [&] {
                // Layout 1's ribbon is a group "_NS:117" holding a text "_NS:5", with the button
                // identified as "_NS:198". Later layouts use the scroll-area form.
                if (c.layout.code == 1) {
                    const AxElement ribbon = tree.add(window, {"AXTabGroup"});
                    const AxElement group = tree.add(ribbon, {"AXGroup", "_NS:117"});
                    tree.add(group, {"AXStaticText", "_NS:5"});
                    if (c.editSeries) {
                        tree.add(group, {"AXButton", "_NS:198"});
                    }
                } else {
                    ribbon2016(window, 4, c.editSeries);
                }
            };
            if (ribbonFirst) {
                addRibbon();
            }
            const AxElement group = tree.add(window, {c.layout.mainGroupRole});
            if (c.label) {
                tree.add(group, {"AXStaticText", c.layout.recurrence, std::string("Occurs every week")});
            }
            if (!ribbonFirst) {
                addRibbon();
            }
            ASSERT_TRUE(controller.findOutlookEventWindow());
            const VTROutlookEventPtr event = controller.readEventDetails();
            ASSERT_NE(nullptr, event);
            EXPECT_EQ(c.eventType, event->eventType());
            EXPECT_EQ(c.eventType == 1, event->isRecurring());
        }
    }
}

// Compares the ribbon check with the event type. With no recurrence label in these trees, type 2
// must go exactly with a present control and 0 with its absence.
TEST_F(VTROutlookEventWindowControllerTest, EditSeriesControlOnlyWhereTheRibbonHasIt) {
    // A 2016 ribbon: a scroll area of groups, each holding one control. Only role descriptions count.
    const struct {
        const char* name;
        int groups;       // -1: an empty ribbon
        int buttonIn;     // the group holding the button; -1 for none
        Node scrollArea;  // how the scroll area shows
        Node button;      // how the button shows
        bool present;
    } cases[] = {
        {"four groups, a button in the fourth", 4, 3, {"AXScrollArea"}, {"AXButton"}, true},
        {"three groups", 3, 2, {"AXScrollArea"}, {"AXButton"}, false},
        {"button in the fifth", 5, 4, {"AXScrollArea"}, {"AXButton"}, false},
        {"no button", 4, -1, {"AXScrollArea"}, {"AXButton"}, false},
        {"empty ribbon", -1, -1, {"AXScrollArea"}, {"AXButton"}, false},
        {"described, not roled", 4, 3, described("AXUnknown", "scroll area"),
         described("AXUnknown", "button"), true},
        {"scroll area described otherwise",
         4,
         3,
         described("AXScrollArea", "Rollbereich"),
         {"AXButton"},
         false},
        {"button described otherwise", 4, 3, {"AXScrollArea"}, described("AXButton", "Taste"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AxElement window;
        found(kLayout2, window);
        const AxElement ribbon = tree.add(window, {"AXTabGroup"});
        // A negative count leaves the ribbon with no scroll area at all.
        if (c.groups >= 0) {
            const AxElement scroll = tree.add(ribbon, c.scrollArea);
            for (int index = 0; index < c.groups; ++index) {
                tree.add(tree.add(scroll, {"AXGroup"}),
                         index == c.buttonIn ? c.button : Node{"AXStaticText"});
            }
        }
        EXPECT_EQ(c.present,
                  controller.isEditSeriesPresentInRibbon(VTRAXUIElement::initWithElementRef(ribbon)));
        // eventType agrees with the direct check, since readEventDetails finds this same ribbon
        // under the window.
        EXPECT_EQ(c.present ? 2 : 0, controller.readEventDetails()->eventType());
    }
}

// Each case builds one body form under the main group and gives the text expected, which element
// ends focused, and the cursor read.
TEST_F(VTROutlookEventWindowControllerTest, BodyForms) {
    struct Expected {
        std::optional<std::string> body;
        const char* focused;  // the element focused and kept; null for none
        uint64_t cursor;
    };
    using Build =
        std::function<void(FakeAccessibleTree&, const AxElement& group, std::map<std::string, AxElement>&)>;
    const struct {
        const char* name;
        Build build;
        Expected expected;
    } cases[] = {
        {"web area with two leaves",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>& named) {
             // Web area leaves are joined with a newline after each, so "a" and "b" give "a\nb\n".
             const AxElement web = tree.add(tree.add(group, {"AXScrollArea"}), {"AXWebArea"});
             named["web"] = web;
             tree.add(web, {"AXStaticText", "", std::string("a")});
             tree.add(web, {"AXStaticText", "", std::string("b")});
         },
         {"a\nb\n", "web", 0}},
        {"web area below a group, nested leaves, a leaf without text",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>& named) {
             // The nested leaves are collected too. The expected text has one empty line between
             // "a" and "b".
             const AxElement web =
                 tree.add(tree.add(tree.add(group, {"AXScrollArea"}), {"AXGroup"}), {"AXWebArea"});
             named["web"] = web;
             const AxElement paragraph = tree.add(web, {"AXGroup"});
             tree.add(paragraph, {"AXStaticText", "", std::string("a")});
             tree.add(paragraph, {"AXImage"});
             tree.add(paragraph, {"AXStaticText", "", std::string()});
             tree.add(web, {"AXStaticText", "", std::string("b")});
         },
         {"a\n\nb\n", "web", 0}},
        {"empty web area below a group",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>& named) {
             // A web area below a group is taken even when empty: text "" and focused.
             named["web"] = tree.add(tree.add(tree.add(group, {"AXScrollArea"}), {"AXGroup"}), {"AXWebArea"});
         },
         {"", "web", 0}},
        {"empty web area as first child",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>& named) {
             // An empty web area straight under the scroll area gives no body, and nothing is
             // focused.
             named["web"] = tree.add(tree.add(group, {"AXScrollArea"}), {"AXWebArea"});
         },
         {std::nullopt, nullptr, 0}},
        {"group without a web area",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>&) {
             tree.add(tree.add(tree.add(group, {"AXScrollArea"}), {"AXGroup"}), {"AXStaticText"});
         },
         {std::nullopt, nullptr, 0}},
        {"layout area holding a text area",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>& named) {
             // A text area found through a layout area gives its value, and its range location, 4,
             // as the cursor.
             const AxElement layout = tree.add(tree.add(group, {"AXScrollArea"}), {"AXLayoutArea"});
             Node text{"AXTextArea", "", std::string("Typed")};
             text.selectedTextRange = AxRange{4, 1};
             named["text"] = tree.add(tree.add(layout, {"AXGroup"}), text);
         },
         {"Typed", "text", 4}},
        {"layout chain without a text area, then a web area",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>& named) {
             // A layout chain with no text area does not end the search. The web area in a later
             // scroll area is taken.
             const AxElement layout = tree.add(tree.add(group, {"AXScrollArea"}), {"AXLayoutArea"});
             tree.add(tree.add(layout, {"AXGroup"}), {"AXStaticText", "", std::string("not a body")});
             const AxElement web = tree.add(tree.add(group, {"AXScrollArea"}), {"AXWebArea"});
             tree.add(web, {"AXStaticText", "", std::string("later")});
             named["web"] = web;
         },
         {"later\n", "web", 0}},
        {"text element before a scroll area",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>& named) {
             // A "Body" text area ahead of the scroll area is taken, and the web area after it is
             // left unfocused.
             Node body{"AXTextArea", "Body", std::string("plain")};
             body.selectedTextRange = AxRange{2, 0};
             named["text"] = tree.add(group, body);
             named["web"] = tree.add(tree.add(group, {"AXScrollArea"}), {"AXWebArea"});
             tree.add(named["web"], {"AXStaticText", "", std::string("web")});
         },
         {"plain", "text", 2}},
        {"body without a text value, then a web area",
         [](FakeAccessibleTree& tree, const AxElement& group, std::map<std::string, AxElement>& named) {
             // A "Body" with no text value is passed over, and the web area after it gives the
             // body.
             tree.add(group, {"AXTextArea", "Body"});
             named["web"] = tree.add(tree.add(group, {"AXScrollArea"}), {"AXWebArea"});
             tree.add(named["web"], {"AXStaticText", "", std::string("web")});
         },
         {"web\n", "web", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before each case, so a case that finds no body can be seen to leave both untouched.
        controller.setCursorPosition(77);
        // Clears the body kept by the previous case, since the controller persists across cases.
        controller.setOutlookEventWindowBodyHTMLElement(nullptr);
        const AxElement group = found(kLayout2);
        std::map<std::string, AxElement> named;
        c.build(tree, group, named);
        const VTROutlookEventPtr event = controller.readEventDetails();
        ASSERT_NE(nullptr, event);
        EXPECT_EQ(c.expected.body, event->plainTextBody());
        if (c.expected.focused == nullptr) {
            EXPECT_EQ(nullptr, controller.outlookEventWindowBodyHTMLElement());
            // No body found: the earlier cursor value survives.
            EXPECT_EQ(77u, controller.cursorPosition());
            continue;
        }
        const AxElement focused = named.at(c.expected.focused);
        ASSERT_NE(nullptr, controller.outlookEventWindowBodyHTMLElement());
        EXPECT_EQ(focused, controller.outlookEventWindowBodyHTMLElement()->elementRef());
        EXPECT_TRUE(tree.focused(focused));
        EXPECT_EQ(c.expected.cursor, controller.cursorPosition());
        // Only the expected element is focused. Any other named element focused fails with its
        // name.
        for (const auto& [name, element] : named) {
            if (name != c.expected.focused) {
                EXPECT_FALSE(tree.focused(element)) << name;
            }
        }
    }
}

// A null element still gives one newline, and a single leaf gives its text followed by a newline.
TEST_F(VTROutlookEventWindowControllerTest, LeafTextsOfNothingAndOfALeaf) {
    EXPECT_EQ("\n", VTROutlookEventWindowController::getRecursiveValueStringsFrom(nullptr));
    const AxElement leaf = tree.add(application(), {"AXStaticText", "", std::string("x")});
    EXPECT_EQ("x\n", VTROutlookEventWindowController::getRecursiveValueStringsFrom(
                         VTRAXUIElement::initWithElementRef(leaf)));
}

// Failing to focus the body or collapse its selection is logged with the error code and the value
// tried. The text, the caret read before, and the body element are all kept.
TEST_F(VTROutlookEventWindowControllerTest, ABodyThatCannotBeFocusedOrCollapsedKeepsTheCaretRead) {
    const struct {
        const char* attribute;
        const char* logged;
    } cases[] = {
        {"AXFocused", "Error -25204 setting attribute AXFocused to 1"},
        {"AXSelectedTextRange", "Error -25204 setting attribute AXSelectedTextRange to {3, 0}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        const AxElement body = textBody(found(kLayout2), "text");
        // Makes setting the attribute on the body fail with kCannotComplete.
        tree.fail(body, c.attribute, AxError::kCannotComplete, true);
        core::AppLog::Capture log;
        const VTROutlookEventPtr event = controller.readEventDetails();
        EXPECT_EQ("text", event->plainTextBody());
        EXPECT_EQ(3u, controller.cursorPosition());
        EXPECT_EQ(body, controller.outlookEventWindowBodyHTMLElement()->elementRef());
        EXPECT_TRUE(log.contains(c.logged));
    }
}

// Breaks one element at a time, for each of three error kinds, in a tree with every part present,
// and states what a read still yields at each point.
TEST_F(VTROutlookEventWindowControllerTest, FailedReadsAtEachLevel) {
    enum Level { kWindow, kMainGroup, kSubject, kStart, kRibbon, kBody, kBodyRange, kWebLeaf };
    const struct {
        const char* name;
        Level level;
        // An empty attribute fails every attribute of that element.
        const char* attribute;  // "" for every attribute
    } levels[] = {
        {"window children", kWindow, "AXChildren"},        {"main group", kMainGroup, ""},
        {"main group children", kMainGroup, "AXChildren"}, {"subject value", kSubject, "AXValue"},
        {"subject identifier", kSubject, "AXIdentifier"},  {"start value", kStart, "AXValue"},
        {"ribbon children", kRibbon, "AXChildren"},        {"body value", kBody, "AXValue"},
        {"body range", kBodyRange, "AXSelectedTextRange"}, {"web leaf and body value", kWebLeaf, ""},
    };
    for (const AxError error : {AxError::kInvalidElement, AxError::kCannotComplete, AxError::kNoValue}) {
        for (const auto& level : levels) {
            SCOPED_TRACE(std::string(level.name) + " " + std::to_string(codeOf(error)));
            AxElement window;
            const AxElement group = found(kLayout2, window);
            // The ribbon carries the edit-series control, so a full read gives type 2.
            const AxElement ribbon = ribbon2016(window, 4, true);
            const AxElement subject = tree.add(group, {"AXTextField", "_NS:575", std::string("Review")});
            const AxElement start = tree.add(group, {"AXDateField", "Start Time Picker", AxDate{kStart}});
            tree.add(group, {"AXDateField", "End Time Picker", AxDate{kEnd}});
            // A recurrence label with no value. When the ribbon fails it still gives type 1.
            tree.add(group, {"AXStaticText", "_NS:170"});
            const AxElement body = textBody(group, "text");
            const AxElement web = tree.add(tree.add(group, {"AXScrollArea"}), {"AXWebArea"});
            const AxElement leaf = tree.add(web, {"AXStaticText", "", std::string("leaf")});
            // Which element to break for each level. Both body levels point at the same text area
            // with different attributes.
            const std::map<Level, AxElement> elements = {
                {kWindow, window}, {kMainGroup, group}, {kSubject, subject}, {kStart, start},
                {kRibbon, ribbon}, {kBody, body},       {kBodyRange, body},  {kWebLeaf, leaf},
            };
            tree.fail(elements.at(level.level), level.attribute, error);
            // For the web leaf level the body's value fails too, so the read falls through to the
            // web area, whose only leaf is unreadable.
            if (level.level == kWebLeaf) {
                tree.fail(body, "AXValue", error);
            }

            const VTROutlookEventPtr event = controller.readEventDetails();
            // Without the window's children nothing can be read, and no record is made.
            if (level.level == kWindow) {
                EXPECT_EQ(nullptr, event);
                continue;
            }
            ASSERT_NE(nullptr, event);
            // With the main group unreadable, fields and body are missing. The ribbon hangs under
            // the window, not the group, so type 2 remains.
            if (level.level == kMainGroup) {
                EXPECT_FALSE(event->subject().has_value());
                EXPECT_FALSE(event->plainTextBody().has_value());
                EXPECT_EQ(2, event->eventType());
                continue;
            }
            EXPECT_EQ(level.level != kSubject, event->subject().has_value());
            EXPECT_EQ(level.level != kStart, event->startDateTime().has_value());
            // An unreadable ribbon drops the edit-series control, and the label left in the main
            // group gives type 1.
            EXPECT_EQ(level.level == kRibbon ? 1 : 2, event->eventType());
            // A body whose text cannot be read leaves the entry open for the web area.
            const char* expectedBody = level.level == kBody      ? "leaf\n"
                                       : level.level == kWebLeaf ? ""
                                                                 : "text";
            EXPECT_EQ(expectedBody, event->plainTextBody());
            // Cursor 0 comes from the web area, or from a text area whose range cannot be read.
            // Otherwise it is the caret at 3.
            EXPECT_EQ(level.level == kBodyRange || level.level == kBody || level.level == kWebLeaf ? 0u : 3u,
                      controller.cursorPosition());
        }
    }
}

// A full read is counted in calls to the tree. Then, for each count, Outlook's process ends after
// that many calls, and the read is checked at that point.
TEST_F(VTROutlookEventWindowControllerTest, OutlookGoneAtAnyPointOfARead) {
    AxElement window;
    const AxElement group = found(kLayout2, window);
    ribbon2016(window, 4, false);
    tree.add(group, {"AXTextField", "_NS:575", std::string("Review")});
    tree.add(group, {"AXTextField", "_NS:542", std::string("Room 4")});
    tree.add(group, {"AXDateField", "Start Time Picker", AxDate{kStart}});
    tree.add(group, {"AXDateField", "End Time Picker", AxDate{kEnd}});
    const AxElement web = tree.add(tree.add(group, {"AXScrollArea"}), {"AXWebArea"});
    tree.add(web, {"AXStaticText", "", std::string("leaf")});

    // Counted from here, so only calls made by the read are included.
    const size_t before = tree.calls();
    const VTROutlookEventPtr whole = controller.readEventDetails();
    ASSERT_TRUE(whole && whole->isValid());
    const size_t readCalls = tree.calls() - before;

    // Cut 0 ends the process before the read's first call.
    for (size_t cut = 0; cut < readCalls; ++cut) {
        SCOPED_TRACE(cut);
        tree.endProcessAfter(window.pid, cut);
        const VTROutlookEventPtr event = controller.readEventDetails();
        // Only a cut before any call yields no record. Any later cut yields a partial record.
        EXPECT_EQ(cut == 0, event == nullptr);
        if (event) {
            // Each field is what was read before the end, or not there; nothing is made up.
            const std::optional<std::string> none;
            EXPECT_TRUE(event->subject() == "Review" || event->subject() == none);
            EXPECT_TRUE(event->location() == "Room 4" || event->location() == none);
            EXPECT_TRUE(event->startDateTime() == whole->startDateTime() || !event->startDateTime());
            // An empty body is allowed, as when the web area is found but its leaf is not read.
            EXPECT_TRUE(event->plainTextBody() == "leaf\n" || event->plainTextBody() == "" ||
                        event->plainTextBody() == none);
        }
        // Every later read is nil.
        EXPECT_EQ(nullptr, controller.readEventDetails());
        // Sets the cut-off beyond any count these reads reach before the next cut is set.
        tree.endProcessAfter(window.pid, SIZE_MAX - tree.calls());
    }
}

// Nothing is cached between reads. A body added after the first read is picked up by the second.
TEST_F(VTROutlookEventWindowControllerTest, ReadsAfreshEachTime) {
    const AxElement group = found(kLayout2);
    tree.add(group, {"AXTextField", "_NS:575", std::string("Review")});
    EXPECT_FALSE(controller.readEventDetails()->plainTextBody().has_value());
    textBody(group, "arrived");
    EXPECT_EQ("arrived", controller.readEventDetails()->plainTextBody());
}

// Before any window is found, the identifier table is empty and the main group role is a pair of
// empty strings.
TEST_F(VTROutlookEventWindowControllerTest, NothingToReadWithoutAWindow) {
    EXPECT_EQ(nullptr, controller.readEventDetails());
    EXPECT_TRUE(controller.getAXUIElementIdentifierDictionary().empty());
    EXPECT_EQ((VTROutlookEventWindowController::RoleDefinition{"", ""}), controller.getAXUIMainGroupRole());

    found(kLayout2);
    // The table maps field names to the identifiers of the layout found, here layout 2.
    EXPECT_EQ((VTROutlookEventWindowController::IdentifierDictionary{
                  {"subjectField", "_NS:575"},
                  {"locationField", "_NS:542"},
                  {"startDateTimeField", "Start Time Picker"},
                  {"endDateTimeField", "End Time Picker"},
                  {"allDayCheckbox", "All Day Event Checkbox"},
                  {"recurrenceLabel", "_NS:170"},
              }),
              controller.getAXUIElementIdentifierDictionary());
    // The role comes paired with its role description.
    EXPECT_EQ((VTROutlookEventWindowController::RoleDefinition{"AXSplitGroup", "split group"}),
              controller.getAXUIMainGroupRole());
}

// A node listed as its own child must not make the read run forever. The expected record is
// invalid rather than absent.
TEST_F(VTROutlookEventWindowControllerTest, ATreeThatLoopsEnds) {
    const AxElement group = found(kLayout2);
    // An element listed as its own child, as a broken peer might answer.
    const AxElement loop = tree.add(group, {"AXGroup"});
    tree.link(loop, loop);
    const VTROutlookEventPtr event = controller.readEventDetails();
    ASSERT_NE(nullptr, event);
    EXPECT_FALSE(event->isValid());
}

// The desktop's own paste runs in the gui tests; here the refusals that come before the clipboard.
TEST_F(VTROutlookEventWindowControllerTest, PasteNeedsAFoundBodyAndOutlookInFront) {
    {
        // No window found: refused before anything is logged.
        core::AppLog::Capture log;
        EXPECT_FALSE(controller.pasteMeetingIntoInvitation("invitation", "link"));
        EXPECT_TRUE(log.lines().empty());
    }
    const AxElement group = found(kLayout2);
    {
        // A window found, but no body read yet.
        core::AppLog::Capture log;
        // A window without a body read is refused silently as well.
        EXPECT_FALSE(controller.pasteMeetingIntoInvitation("invitation", "link"));
        EXPECT_TRUE(log.lines().empty());
    }
    // The fake tree has no front application or main window, so Outlook never shows as in front.
    Peer::setInFrontWait(controller, std::chrono::milliseconds(0));
    textBody(group, "Agenda");
    ASSERT_NE(nullptr, controller.readEventDetails());
    ASSERT_NE(nullptr, controller.outlookEventWindowBodyHTMLElement());
    core::AppLog::Capture log;
    EXPECT_FALSE(controller.pasteMeetingIntoInvitation("invitation", "link"));
    // With the body read, the refusal comes from the in-front check and is logged.
    EXPECT_TRUE(log.contains("Outlook event window is not in front"));
    // The refusal leaves no deadline scheduled on the main loop.
    EXPECT_FALSE(mainLoop.deadline().has_value());
}

}  // namespace
}  // namespace app::outlook
