/*
 * Asks the host to perform the sign-in click only while the popup is visible and its current view
 * is the host's start view.
 */
#include "app/scripting/VTRClickSignInButton.h"

#include "app/core/AppLog.h"
#include "app/popover/PopoverHost.h"

namespace app::scripting {

void VTRClickSignInButton::performDefaultImplementation() {
    core::AppLog::line("AppleScript: Click sign in");
    if (popover_.isVisible() && popover_.getView() == popover_.startupView()) {
        popover_.performSignInClick();
    }
}

}  // namespace app::scripting
