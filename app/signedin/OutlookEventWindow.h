// What the signed-in view does with Outlook: whether the desktop's accessibility can be used (and asking
// for it), finding and reading the event window, pasting an invitation into it, and making Outlook open a
// new event. Outlook itself in the program (DesktopOutlookEventWindow), a fake in tests. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/outlook/VTROutlookEvent.h"
#include "platform/desktop/AxValue.h"

namespace app::signedin {

class OutlookEventWindow {
public:
    // Outlook's windows as a look-up names them.
    using Windows = std::vector<platform::desktop::AxElement>;
    // What became of a scheduled paste: whether its key press went out.
    using PasteDone = std::function<void(bool sent)>;

    virtual ~OutlookEventWindow() = default;

    // Whether the accessibility bus can be used.
    virtual bool isAccessibilityAPIEnabled() = 0;
    // Asks the toolkits to expose their widgets; the caller learns nothing.
    virtual void askForEnablingAccessibilityAPI() = 0;
    // Whether an event-editor window of Outlook was found; a later read reads it.
    virtual bool findOutlookEventWindow() = 0;
    // The windows Outlook has open now, whichever application is in front, shown here or not (minimised,
    // on another workspace).
    virtual Windows outlookWindows() = 0;
    // Whether an event-editor window not among openBefore was found; a later read reads it. Otherwise the
    // window found earlier is forgotten: a later read gives none.
    virtual bool findNewOutlookEventWindow(const Windows& openBefore) = 0;
    // The event of the window found last, read afresh; null when none can be read.
    virtual outlook::VTROutlookEventPtr readEventDetails() = 0;
    // Pastes the invitation into the body the last read focused; whether the paste was scheduled. Only a
    // scheduled paste tells done, once, what became of its key press; possibly before this returns.
    virtual bool pasteMeetingIntoInvitation(const std::string& invitation, const std::string& joinLink,
                                            PasteDone done) = 0;
    // Brings Outlook to the front and makes it open a new event's editor.
    virtual void createNewEventInOutlook() = 0;
};

}  // namespace app::signedin
