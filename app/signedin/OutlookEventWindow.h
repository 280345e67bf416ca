// What the signed-in view does with Outlook: whether the desktop's accessibility can be used (and asking
// for it), finding and reading the event window, pasting an invitation into it, and making Outlook open a
// new event. Outlook itself in the program (DesktopOutlookEventWindow), a fake in tests. Main thread only.
#pragma once

#include <string>

#include "app/outlook/VTROutlookEvent.h"

namespace app::signedin {

class OutlookEventWindow {
public:
    virtual ~OutlookEventWindow() = default;

    // Whether the accessibility bus can be used.
    virtual bool isAccessibilityAPIEnabled() = 0;
    // Asks the toolkits to expose their widgets; the caller learns nothing.
    virtual void askForEnablingAccessibilityAPI() = 0;
    // Whether an event-editor window of Outlook was found; a later read reads it.
    virtual bool findOutlookEventWindow() = 0;
    // The event of the window found last, read afresh; null when none can be read.
    virtual outlook::VTROutlookEventPtr readEventDetails() = 0;
    // Pastes the invitation into the body the last read focused; whether the paste was scheduled.
    virtual bool pasteMeetingIntoInvitation(const std::string& invitation, const std::string& joinLink) = 0;
    // Brings Outlook to the front and makes it open a new event's editor.
    virtual void createNewEventInOutlook() = 0;
};

}  // namespace app::signedin
