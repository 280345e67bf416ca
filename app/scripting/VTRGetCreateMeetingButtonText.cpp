/*
 * Reads the create button's title through the shared state query, falling back to the hidden-state
 * string.
 */
#include "app/scripting/VTRGetCreateMeetingButtonText.h"

#include "app/core/AppLog.h"
#include "app/popover/PopoverHost.h"
#include "app/scripting/VTRGetPopoverState.h"
#include "app/signedin/VTRSignedInViewController.h"

namespace app::scripting {

std::string VTRGetCreateMeetingButtonText::performDefaultImplementation() {
    core::AppLog::line("AppleScript: Get current create meeting button text");
    if (VTRGetPopoverState::getCurrentView(popover_) == POPOVERSTATE_SIGNEDIN) {
        // The state names the current view's class.
        return dynamic_cast<signedin::VTRSignedInViewController&>(*popover_.getView())
            .createMeetingButtonTitle();
    }
    // A closed popup, the start view, the sign-in view and views of other kinds all give "Hidden".
    return POPOVERSTATE_HIDDEN;
}

}  // namespace app::scripting
