/*
 * Forwards each event-window operation to a window controller bound to the main loop. The
 * accessibility checks and new-event creation instead call static controller functions, and
 * new-event creation passes the stored activation wait.
 */
#include "app/signedin/DesktopOutlookEventWindow.h"

#include <utility>

namespace app::signedin {

// activateWait_ is read only by createNewEventInOutlook.
DesktopOutlookEventWindow::DesktopOutlookEventWindow(platform::mainloop::MainLoop& mainLoop,
                                                     std::chrono::milliseconds activateWait)
    : outlookWindow_(mainLoop), activateWait_(activateWait) {}

bool DesktopOutlookEventWindow::isAccessibilityAPIEnabled() {
    return outlook::VTROutlookEventWindowController::isAccessibilityAPIEnabled();
}

void DesktopOutlookEventWindow::askForEnablingAccessibilityAPI() {
    outlook::VTROutlookEventWindowController::askForEnablingAccessibilityAPI();
}

bool DesktopOutlookEventWindow::findOutlookEventWindow() {
    return outlookWindow_.findOutlookEventWindow();
}

OutlookEventWindow::Windows DesktopOutlookEventWindow::outlookWindows() {
    return outlookWindow_.outlookWindows();
}

bool DesktopOutlookEventWindow::findNewOutlookEventWindow(const Windows& openBefore) {
    return outlookWindow_.findNewOutlookEventWindow(openBefore);
}

outlook::VTROutlookEventPtr DesktopOutlookEventWindow::readEventDetails() {
    return outlookWindow_.readEventDetails();
}

bool DesktopOutlookEventWindow::pasteMeetingIntoInvitation(const std::string& invitation,
                                                           const std::string& joinLink, PasteDone done) {
    // Returns whatever the controller returns; done is passed on by move.
    return outlookWindow_.pasteMeetingIntoInvitation(invitation, joinLink, std::move(done));
}

// This static call does not go through outlookWindow_, so the mainLoop given to the constructor
// plays no part here.
void DesktopOutlookEventWindow::createNewEventInOutlook() {
    outlook::VTROutlookController::createNewEventInOutlook(activateWait_);
}

}  // namespace app::signedin
