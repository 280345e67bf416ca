// Drives Outlook's event-editor window through the desktop's accessibility: whether accessibility can be
// used, whether Outlook is the front application, finding the editor window of one of the ten known
// layouts (OutlookWindowLayout), reading the event it shows into a VTROutlookEvent, and pasting the
// meeting's invitation into its body. Reading also focuses the body and notes the insertion point that the
// paste goes back to; the paste presses Command-V from a timer on the main loop, which must outlive the
// controller. Holds the elements it found and the body it focused. No locks: an instance is confined to
// one thread, the signed-in view's to the main thread; the Outlook observer's instance calls only
// isOutlookTopmost, which reads no instance state.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/outlook/VTRAXUIElement.h"
#include "app/outlook/VTROutlookEvent.h"
#include "platform/desktop/WindowInfo.h"
#include "platform/mainloop/MainLoop.h"

namespace app::outlook {

class VTROutlookEventWindowController {
public:
    // A role and its English role description; an element has the role when either matches.
    using RoleDefinition = std::array<std::string, 2>;
    // A field key ("subjectField", ...) to the identifier of that field's element.
    using IdentifierDictionary = std::map<std::string, std::string>;
    // Runs for an element recognised during a read; true when its work is done, and its entry goes.
    using Action = std::function<bool(const VTRAXUIElementPtr&)>;
    // An identifier, or a role, to its action.
    using ActionTable = std::map<std::string, Action>;

    // The bus name Outlook runs under, and the owner name of its windows.
    static constexpr char kOutlookBundleId[] = "com.microsoft.Outlook";
    static constexpr char kOutlookOwnerName[] = "Microsoft Outlook";
    // The most levels below the window that a read goes down: 64. The tree comes from another process;
    // one that loops on itself must not take the stack.
    static constexpr int kMaxDepth = 64;
    // How long after the invitation is on the clipboard Command-V is pressed: 0.3 s.
    static constexpr std::chrono::milliseconds kPasteDelay{300};
    // How long the paste waits at most for the window manager to bring Outlook and its window to the
    // front: 1 s.
    static constexpr std::chrono::milliseconds kInFrontWait{1000};
    // The ANSI key code of V.
    static constexpr int kPasteKeyCode = 9;

    // The paste's timer runs on mainLoop (not owned), which must outlive the controller.
    explicit VTROutlookEventWindowController(platform::mainloop::MainLoop& mainLoop);
    // Cancels a paste whose key press is still to come.
    ~VTROutlookEventWindowController();
    VTROutlookEventWindowController(const VTROutlookEventWindowController&) = delete;
    VTROutlookEventWindowController& operator=(const VTROutlookEventWindowController&) = delete;

    // Whether the desktop's accessibility bus can be used.
    static bool isAccessibilityAPIEnabled();
    // Asks the toolkits to expose their widgets on the accessibility bus, and logs whether that was
    // taken; the caller learns nothing.
    static void askForEnablingAccessibilityAPI();

    // The processes running Outlook, the name's owner first; empty when none.
    std::vector<pid_t> findOutlookProcesses() const;
    // Whether the front normal window on screen (the first of layer 0, the popup's own window passed over)
    // belongs to Outlook; NO when no such window is shown. Reads no instance state, so it is safe beside
    // the other calls.
    bool isOutlookTopmost() const;
    // The X window of the program's popup, which isOutlookTopmost passes over (without a tray host the popup
    // is an ordinary window, in front whenever the user works in it); 0, as at the start, for none. One for
    // the process; safe on any thread.
    static void setPopupWindow(unsigned long window);
    // Looks for an event-editor window of a known layout in each Outlook process. YES when one was found:
    // then outlookVersion, outlookEventWindowElement and outlookAppElement are set. When Outlook is not
    // in front, NO with nothing changed; otherwise a NO leaves outlookVersion 0 and the elements as
    // they were.
    bool findOutlookEventWindow();
    // The windows Outlook has open now, in every process, whichever application is in front: those it
    // shows and those the window manager does not show here (minimised, on another workspace).
    std::vector<platform::desktop::AxElement> outlookWindows() const;
    // As findOutlookEventWindow, but a window among openBefore counts as none, and a NO forgets the
    // window found last and the body read last (a read then gives none, a paste does nothing): a new
    // event's window is told apart from those that were open before it, into which nothing may go.
    bool findNewOutlookEventWindow(const std::vector<platform::desktop::AxElement>& openBefore);

    // The event the found window shows, read afresh (no element of an earlier read is reused); none when
    // no window is known or its children cannot be read. A field not found keeps the record's initial
    // value. A body found is focused and its insertion point kept (outlookEventWindowBodyHTMLElement,
    // cursorPosition); without one both stay as they were.
    VTROutlookEventPtr readEventDetails();
    // The field identifiers of the current layout; empty for layout 0.
    IdentifierDictionary getAXUIElementIdentifierDictionary() const;
    // The role of the current layout's main group; two empty texts for layout 0.
    RoleDefinition getAXUIMainGroupRole() const;
    // Whether the element's role is the definition's role, or else its role description the
    // definition's description.
    static bool hasAccessibilityRole(const VTRAXUIElementPtr& element, const RoleDefinition& roleDef);
    // The identifier an element's identifier is looked up as: the alternate spellings of some releases
    // become the table's; any other identifier, and none, pass unchanged.
    static std::optional<std::string> normalizeNLSIdentifiers(const std::optional<std::string>& identifier);
    // Walks element and what lies below it, depth first, each element before its children, running and
    // removing the actions its identifier and role match; stops once both tables are empty.
    void findMeetingElementsAndPerformAction(const VTRAXUIElementPtr& element, ActionTable& identifierActions,
                                             ActionTable& roleActions);
    // The text of a body text element, which is focused with its selection collapsed to the insertion
    // point; none when the element is null or its value is no text.
    std::optional<std::string> getPlainTextMeetingBodyFromUIElement(const VTRAXUIElementPtr& element);
    // The body text found in a scroll area (a text area inside a layout area, or a web area); none when
    // it holds neither.
    std::optional<std::string> getPlainTextMeetingBodyFromHTMLContentScrollArea(
        const VTRAXUIElementPtr& element);
    // Every leaf's text below element, in order, each followed by a line feed; a null element gives a
    // line feed, a leaf without a text value nothing.
    static std::string getRecursiveValueStringsFrom(const VTRAXUIElementPtr& element);
    // Whether the ribbon (a tab group) holds the control for editing the event's series, by the test of
    // the current layout; NO for layout 0 or unreadable children.
    bool isEditSeriesPresentInRibbon(const VTRAXUIElementPtr& element) const;
    static bool isEditSeriesPresentInOutlook2011Ribbon(const VTRAXUIElementPtr& element);
    static bool isEditSeriesPresentInOutlook2016Ribbon(const VTRAXUIElementPtr& element);

    // What became of a scheduled paste: whether its Command-V went out.
    using PasteDone = std::function<void(bool sent)>;
    // Pastes the invitation (which already holds the join link; joinLink is not used) into the body the
    // last read focused, at its insertion point, as a user would: brings Outlook and the window to the
    // front, focuses the body, puts a kept insertion point back (a selection collapses to it), waits up
    // to kInFrontWait until both are in front, puts the text on the clipboard as RTF and starts a
    // kPasteDelay timer on the main loop for sendPasteCommand, which then tells done (when given) whether
    // the key press went out. YES when the paste is scheduled. NO when no window, application or body
    // element is known or the layout is 0 (nothing done, nothing logged); when the window manager no
    // longer shows the window here (minimised, on another workspace, withdrawn: nothing brought forward),
    // or Outlook or its window is not in front ("Outlook event window is not in front"; clipboard
    // untouched); or when the clipboard
    // refused the text (logged; a text over its limit); done is then not called. A paste still to come
    // is replaced, and its done is not called. Main thread.
    bool pasteMeetingIntoInvitation(const std::string& invitation, const std::string& joinLink,
                                    PasteDone done = {});
    // The timer's work: presses Command-V when Outlook is still the front application and the event
    // window its main one; otherwise logs "Outlook event window is not in front" and sends nothing, so no
    // key reaches another application. The invitation stays on the clipboard either way. Whether the key
    // press went out.
    bool sendPasteCommand();

    const VTRAXUIElementPtr& outlookAppElement() const { return outlookAppElement_; }
    const VTRAXUIElementPtr& outlookEventWindowElement() const { return outlookEventWindowElement_; }
    int64_t outlookVersion() const { return outlookVersion_; }
    const VTRAXUIElementPtr& outlookEventWindowBodyHTMLElement() const {
        return outlookEventWindowBodyHTMLElement_;
    }
    void setOutlookEventWindowBodyHTMLElement(VTRAXUIElementPtr element) {
        outlookEventWindowBodyHTMLElement_ = std::move(element);
    }
    uint64_t cursorPosition() const { return cursorPosition_; }
    void setCursorPosition(uint64_t position) { cursorPosition_ = position; }

private:
    friend class VTROutlookEventWindowControllerTestPeer;

    // The window to test among the application element's children, which come front first as far as their
    // order is known: the first, or the second when the first is Outlook's main window; null when the child
    // to take is not there, so too when which window is in front is unknown.
    static VTRAXUIElementPtr candidateWindow(const VTRAXUIElementPtr& application);
    // The search of findOutlookEventWindow, taking no window among passOver.
    bool findEventWindow(const std::vector<platform::desktop::AxElement>& passOver);
    // The identifier and role actions of one read, filling event.
    ActionTable identifierActions(const VTROutlookEventPtr& event);
    ActionTable roleActions(const VTROutlookEventPtr& event);
    // An action that makes the body read from an element the event's, unless it has one already.
    using BodyReader =
        std::optional<std::string> (VTROutlookEventWindowController::*)(const VTRAXUIElementPtr&);
    Action bodyAction(const VTROutlookEventPtr& event, BodyReader read);
    void walk(const VTRAXUIElementPtr& element, ActionTable& identifierActions, ActionTable& roleActions,
              int depth);
    static void appendLeafTexts(const VTRAXUIElementPtr& element, std::string& text, int depth);
    // Whether the window manager still shows the found window here: one of Outlook's application
    // element's children, read afresh.
    bool isEventWindowShown() const;
    // Whether Outlook is the front application and the found window its main one.
    bool isEventWindowInFront() const;

    platform::mainloop::MainLoop* mainLoop_;  // runs the paste's timer; not owned, outlives the controller
    platform::mainloop::TimerId pasteTimer_ = 0;  // the paste's key press still to come; 0 for none
    PasteDone pasteDone_;                         // told what became of that key press; may be empty
    std::chrono::milliseconds inFrontWait_ = kInFrontWait;  // the paste's bound for Outlook to come forward
    std::function<std::vector<platform::desktop::WindowInfo>()> windowList_;  // the window list; never empty
    std::function<std::vector<pid_t>()> outlookProcesses_;  // Outlook's processes; never empty
    VTRAXUIElementPtr outlookAppElement_;                   // of the last window found; null before
    VTRAXUIElementPtr outlookEventWindowElement_;           // the last window found; null before
    int64_t outlookVersion_ = 0;                            // its layout code, 1 to 10; 0 for none
    VTRAXUIElementPtr outlookEventWindowBodyHTMLElement_;   // the body the last read focused; null before
    uint64_t cursorPosition_ = 0;                           // insertion point in that body, in characters
};

}  // namespace app::outlook
