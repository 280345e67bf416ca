// Outlook of this desktop as the signed-in view drives it: an event-window controller made once (its
// paste timer on the main loop given, which must outlive it) and the scripting facade's new-event
// shortcuts. Main thread only.
#pragma once

#include <chrono>

#include "app/outlook/VTROutlookController.h"
#include "app/outlook/VTROutlookEventWindowController.h"
#include "app/signedin/OutlookEventWindow.h"

namespace app::signedin {

class DesktopOutlookEventWindow : public OutlookEventWindow {
public:
    // activateWait bounds how long a new event waits for Outlook to come to the front.
    explicit DesktopOutlookEventWindow(
        platform::mainloop::MainLoop& mainLoop,
        std::chrono::milliseconds activateWait = outlook::VTROutlookController::kActivateWait);

    bool isAccessibilityAPIEnabled() override;
    void askForEnablingAccessibilityAPI() override;
    bool findOutlookEventWindow() override;
    Windows outlookWindows() override;
    bool findNewOutlookEventWindow(const Windows& openBefore) override;
    outlook::VTROutlookEventPtr readEventDetails() override;
    bool pasteMeetingIntoInvitation(const std::string& invitation, const std::string& joinLink,
                                    PasteDone done) override;
    void createNewEventInOutlook() override;

    outlook::VTROutlookEventWindowController& windowController() { return outlookWindow_; }

private:
    outlook::VTROutlookEventWindowController outlookWindow_;
    const std::chrono::milliseconds activateWait_;
};

}  // namespace app::signedin
