/*
 * Clicks the create button only when the popup is shown and its current view is the signed-in
 * controller; otherwise the command only logs.
 */
#include "app/scripting/VTRClickCreateMeetingButton.h"

#include "app/core/AppLog.h"
#include "app/popover/PopoverHost.h"
#include "app/signedin/VTRSignedInViewController.h"

namespace app::scripting {

void VTRClickCreateMeetingButton::performDefaultImplementation() {
    core::AppLog::line("AppleScript: Click create meeting");
    signedin::VTRSignedInViewController* signedIn = popover_.signedInViewController();
    if (signedIn != nullptr && popover_.isVisible() && popover_.getView() == signedIn) {
        signedIn->performCreateMeetingClick();
    }
}

}  // namespace app::scripting
