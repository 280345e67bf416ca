#include "app/signedin/DesktopOutlookEventWindow.h"

namespace app::signedin {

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

outlook::VTROutlookEventPtr DesktopOutlookEventWindow::readEventDetails() {
    return outlookWindow_.readEventDetails();
}

bool DesktopOutlookEventWindow::pasteMeetingIntoInvitation(const std::string& invitation,
                                                           const std::string& joinLink) {
    return outlookWindow_.pasteMeetingIntoInvitation(invitation, joinLink);
}

void DesktopOutlookEventWindow::createNewEventInOutlook() {
    outlook::VTROutlookController::createNewEventInOutlook(activateWait_);
}

}  // namespace app::signedin
