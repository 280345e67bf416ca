/*
 * Reports the create button's enabled flag only when the state query says the signed-in view is
 * shown, and false otherwise.
 */
#include "app/scripting/VTRIsCreateMeetingButtonEnabled.h"

#include "app/popover/PopoverHost.h"
#include "app/scripting/VTRGetPopoverState.h"
#include "app/signedin/VTRSignedInViewController.h"

namespace app::scripting {

bool VTRIsCreateMeetingButtonEnabled::performDefaultImplementation() {
    // The query writes the view-name log line, and this command writes none of its own.
    if (VTRGetPopoverState::getCurrentView(popover_) == POPOVERSTATE_SIGNEDIN) {
        // The state names the current view's class.
        return dynamic_cast<signedin::VTRSignedInViewController&>(*popover_.getView())
            .isCreateMeetingButtonEnabled();
    }
    return false;
}

}  // namespace app::scripting
