/*
 * Maps the popup's visibility and current view to a state string by testing the view's class.
 * performDefaultImplementation only forwards to the static query, which the button readers also
 * use.
 */
#include "app/scripting/VTRGetPopoverState.h"

#include "app/core/AppLog.h"
#include "app/popover/PopoverHost.h"
#include "app/signedin/VTRSignedInViewController.h"
#include "app/startup/VTRStartupViewController.h"
#include "app/web/VTRWebViewController.h"

namespace app::scripting {

std::optional<std::string> VTRGetPopoverState::getCurrentView(popover::PopoverHost& popover) {
    core::AppLog::line("AppleScript: Get current view name");
    if (!popover.isVisible()) {
        return std::string(POPOVERSTATE_HIDDEN);
    }
    // The classes are tested in order; a null view fails every cast and gives no state.
    popover::PopoverView* view = popover.getView();
    if (dynamic_cast<signedin::VTRSignedInViewController*>(view) != nullptr) {
        return std::string(POPOVERSTATE_SIGNEDIN);
    }
    if (dynamic_cast<startup::VTRStartupViewController*>(view) != nullptr) {
        return std::string(kSignedOut);
    }
    if (dynamic_cast<web::VTRWebViewController*>(view) != nullptr) {
        return std::string(kOAuth);
    }
    // Over the bus this is sent as the empty string.
    return std::nullopt;
}

std::optional<std::string> VTRGetPopoverState::performDefaultImplementation() {
    return getCurrentView(popover_);
}

}  // namespace app::scripting
